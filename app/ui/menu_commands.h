// The main window's menu commands, one handler per menu item, named by the
// item and its event. The form only forwards clicks here; choices that
// change the watch go through the engine's named operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/engine/data_folder.h"
#include "app/engine/engine.h"
#include "app/engine/form_view.h"
#include "app/engine/settings_table.h"
#include "app/ui/activity_log.h"
#include "platform/capture/capture_control.h"
#include "platform/system/system_services.h"

namespace orvantix {

// Where the help menu leads.
struct HelpTargets {
  std::string onlineAddress = "https://orvanta.example/";
  std::string documentationPage = kDocumentationPageName;
  std::filesystem::path documentationFolder;  // empty = the current folder
};

class MenuCommands {
 public:
  MenuCommands(Engine& engine, FormView& view, platform::capture::CaptureControl& kelvra,
               platform::settings::SettingsStore& store, platform::system::SystemServices& system,
               ActivityLog& log, HelpTargets help);

  // Start/Stop and Suspend
  void mnuStart_Click() { engine_.StartStop(); }
  void mnuTimer_Click();
  void mnuSuspend_Click() { engine_.SuspendRecording(); }

  // Settings
  void mnuDevice_Click(std::int16_t index) { engine_.SelectDevice(index); }
  void mnuSource_Click();
  void mnuFormat_Click();
  void mnuCompress_Click();
  void mnuAudio_Click();
  void mnuAudioFormat_Click();
  void mnuSensitivity_Click(std::int16_t index) { engine_.SelectSensitivity(index); }
  void mnuTimeType_Click(std::int16_t index) { engine_.SelectTimeType(index); }
  void mnuRec_Click(std::int16_t index) { engine_.SelectRecordingTime(index); }
  void mnuRefresh_Click(std::int16_t index) { engine_.SelectRefreshTime(index); }
  void mnuSuspendRefresh_Click();
  void mnuStat_Click();
  void mnuConfig_Click();

  // Log
  void mnuLogShow_Click();
  void mnuLogClear_Click();

  // Help
  void mnuDoc_Click();
  void mnuOnline_Click();
  void mnuAbout_Click();

 private:
  Engine& engine_;
  FormView& view_;
  platform::capture::CaptureControl& kelvra_;
  Settings settings_;
  platform::system::SystemServices& system_;
  ActivityLog& log_;
  HelpTargets help_;
};

// Member pointers the menu tree binds its entries to.
using MenuCommand = void (MenuCommands::*)();
using MenuArrayCommand = void (MenuCommands::*)(std::int16_t);

}  // namespace orvantix
