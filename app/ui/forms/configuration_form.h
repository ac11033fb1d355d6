// The configuration dialog: its controls at their places, wired to the
// Configuration model, which does all the work.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <array>

#include "app/ui/configuration.h"

namespace orvantix {

// Inherits ConfigurationView privately, so only the form itself and the Configuration it hands
// *this to can drive the view methods.
class ConfigurationForm final : public QDialog, private ConfigurationView {
  Q_OBJECT

 public:
  ConfigurationForm(Engine& engine, platform::capture::CaptureControl& kelvra,
                    platform::settings::SettingsStore& store,
                    platform::system::SystemServices& system, ListenerControl* listener,
                    PowerAndSavers& power, QWidget* parent = nullptr);

  // Looks up by the number in the widget's object name. at() throws past the array, and slot 0
  // holds null.
  QLineEdit* TextBox(int number) const { return texts_.at(static_cast<std::size_t>(number)); }
  QLabel* LabelNumber(int number) const { return labels_.at(static_cast<std::size_t>(number)); }
  // Children owned by the dialog through Qt parentage; they stay null until the constructor builds
  // them.
  QSlider* Slider1 = nullptr;
  QComboBox* Combo1 = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 protected:
  // Cancel is not a cancel button: Escape does not close the dialog.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string Text(int box) const override;
  void SetText(int box, const std::string& text) override;
  int SliderValue() const override { return Slider1->value(); }
  void SetSliderValue(int value) override { Slider1->setValue(value); }
  void SetSliderEnabled(bool on) override { Slider1->setEnabled(on); }
  void SetSliderToolTip(const std::string& text) override;
  bool Checked(int box) const override;
  void SetChecked(int box, bool on) override;
  void SetCheckEnabled(int box, bool on) override;
  void SetLocalAddressVisible(bool on) override;
  void SetPowerNote(const std::string& text) override;
  void SetSaverEntries(const std::vector<std::string>& entries, int selected) override;
  std::string SaverText() const override { return Combo1->currentText().toStdString(); }
  void SetFreeSpaceText(const std::string& text) override;
  MsgBoxResult MessageBox(const std::string& text, MsgBoxStyle style) override;
  // OK and Cancel both end here, so exec() returns Accepted either way.
  void Close() override { accept(); }

  QLabel* AddLabel(int number, const char* caption, int left, int top, int width, int height,
                   bool bold = true);
  QLineEdit* AddText(int number, int left, int top, int width, int height);
  QCheckBox* Box(int box) const { return box == 1 ? Check1 : Check2; }
  void FitCaptions();

  // The index is the widget's number: seven slots for Text1 to Text6 and 11 for Label1 to Label10,
  // with slot 0 unused.
  std::array<QLineEdit*, 7> texts_{};
  std::array<QLabel*, 11> labels_{};
  // Declared last, so it is constructed after the widget pointers and arrays are initialised to
  // null. Its constructor only stores references.
  Configuration configuration_;
};

}  // namespace orvantix
