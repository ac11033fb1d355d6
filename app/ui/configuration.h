// The configuration dialog Configuration without its widgets: it loads the
// watch's values, validates them on OK, takes them over into the running
// watch, stores them, and opens or closes the remote console's listener
// when the password is set or cleared. Cancel changes nothing.
//
// The form owns a Configuration over its own widgets and forwards: load
// to Form_Load, OK to Command1_Click, Cancel to Command2_Click, leaving the
// folder box to Text1_LostFocus, a slider change to Slider1_Change. The
// model closes the form through ConfigurationView::Close.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "app/engine/form_view.h"
#include "app/engine/settings_table.h"
#include "app/ui/screen_saver_list.h"
#include "app/ui/standby_note.h"
#include "platform/capture/capture_control.h"
#include "platform/system/system_services.h"

namespace orvantix {

// The remote console's listener, as far as the dialog uses it.
class ListenerControl {
 public:
  virtual ~ListenerControl() = default;
  virtual std::string LocalIP() const = 0;
  virtual int State() const = 0;  // 0 = closed
  virtual void Bind() = 0;
  virtual void Listen() = 0;
  virtual void Close() = 0;
};

// The host's power policy and screen savers, as far as the dialog uses them.
class PowerAndSavers {
 public:
  virtual ~PowerAndSavers() = default;
  // Label9's note, and whether Check2 may be changed.
  virtual StandbyNote ReadStandbyNote() const = 0;
  // Combo1's entries and the one matching the watch's SAVER.
  virtual ScreenSaverList ScreenSavers() const = 0;
  // After OK: the new refuse-suspend choice takes effect at once.
  virtual void ApplyAPM(int apm) = 0;
};

class ConfigurationView {
 public:
  virtual ~ConfigurationView() = default;
  // Text1 ... Text6 by number.
  virtual std::string Text(int box) const = 0;
  virtual void SetText(int box, const std::string& text) = 0;
  virtual int SliderValue() const = 0;
  virtual void SetSliderValue(int value) = 0;
  virtual void SetSliderEnabled(bool on) = 0;
  virtual void SetSliderToolTip(const std::string& text) = 0;
  // Check1 and Check2.
  virtual bool Checked(int box) const = 0;
  virtual void SetChecked(int box, bool on) = 0;
  virtual void SetCheckEnabled(int box, bool on) = 0;
  // Label8 with Text6.
  virtual void SetLocalAddressVisible(bool on) = 0;
  virtual void SetPowerNote(const std::string& text) = 0;  // Label9
  virtual void SetSaverEntries(const std::vector<std::string>& entries, int selected) = 0;
  virtual std::string SaverText() const = 0;                   // Combo1
  virtual void SetFreeSpaceText(const std::string& text) = 0;  // StatusBar1
  virtual MsgBoxResult MessageBox(const std::string& text, MsgBoxStyle style) = 0;
  virtual void Close() = 0;
};

class Configuration {
 public:
  static constexpr const char* kCaption = "Configuration";
  static constexpr const char* kMissingFolder =
      "This path does not exist. Please enter a valid output directory.";
  static constexpr const char* kBadPassword = "The password contains invalid characters.";
  static constexpr int kMinFps = 1;
  static constexpr int kMaxFps = 25;

  Configuration(ConfigurationView& view, Engine& engine, platform::capture::CaptureControl& kelvra,
                platform::settings::SettingsStore& store, platform::system::SystemServices& system,
                ListenerControl* listener, PowerAndSavers& power);

  void Form_Load();
  void Command1_Click();
  void Command2_Click() { view_.Close(); }
  void Text1_LostFocus() { ShowFreeSpace(view_.Text(1)); }
  void Slider1_Change();

  // "Free space on selected drive is 12.5 MB", with the locale's decimal
  // separator.
  static std::string FreeSpaceText(double megabytes);
  // The leading number of a text, as typed numbers are read: "20MB" is 20,
  // "x" is 0.
  static double LeadingNumber(const std::string& text);

 private:
  void ShowFreeSpace(const std::string& folder);

  ConfigurationView& view_;
  Engine& engine_;
  platform::capture::CaptureControl& kelvra_;
  Settings settings_;
  platform::system::SystemServices& system_;
  ListenerControl* listener_;
  PowerAndSavers& power_;
};

}  // namespace orvantix
