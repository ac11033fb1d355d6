/*
 * Turns each main-menu click into an engine operation, a capture dialog, a form window or a shell
 * open. Watch choices such as start, suspend and the radio selections go straight to the engine,
 * while the check toggles read and flip the item's own check in the form view before acting. The
 * audio choice is also written to the settings store. The help targets are held by value, so later
 * edits to the caller's copy do not reach the menu.
 */
#include "app/ui/menu_commands.h"

#include <system_error>

#include "app/engine/menu_names.h"

namespace orvantix {

MenuCommands::MenuCommands(Engine& engine, FormView& view,
                           platform::capture::CaptureControl& kelvra,
                           platform::settings::SettingsStore& store,
                           platform::system::SystemServices& system, ActivityLog& log,
                           HelpTargets help)
    : engine_(engine),
      view_(view),
      kelvra_(kelvra),
      settings_(store),
      system_(system),
      log_(log),
      help_(std::move(help)) {}

void MenuCommands::mnuTimer_Click() {
  engine_.Trace("Timer_Click", "Display Timer Countdown");
  view_.ShowTimerFormModal();
}

void MenuCommands::mnuSource_Click() {
  engine_.Trace("Source_Click", "Display Source Dialog");
  kelvra_.ShowSourceDialog();
}

void MenuCommands::mnuFormat_Click() {
  engine_.Trace("Format_Click", "Display Format Dialog");
  kelvra_.ShowFormatDialog();
}

void MenuCommands::mnuCompress_Click() {
  engine_.Trace("Compress_Click", "Display Compress Dialog");
  kelvra_.ShowCompressionDialog();
}

void MenuCommands::mnuAudioFormat_Click() {
  engine_.Trace("AudioFormat_Click", "Display Audio Format Dialog");
  kelvra_.ShowAudioFormatDialog();
}

void MenuCommands::mnuAudio_Click() {
  engine_.Trace("Audio_Click", "Toggle Audio");
  MenuItem& item = view_.Menu(menu::kAudio);
  item.SetChecked(!item.Checked());
  // The setting is saved from what capture reports after the change, not from the menu check.
  kelvra_.SetCaptureAudio(item.Checked());
  settings_.Save(keys::kAudio, BoolText(kelvra_.CaptureAudio()));
}

void MenuCommands::mnuSuspendRefresh_Click() {
  engine_.Trace("SupendRefresh_Click", "Toggle Suspend Refresh");
  // Passes the opposite of the current check; the check itself is not flipped here.
  engine_.SetSuspendRefresh(!view_.Menu(menu::kSuspendRefresh).Checked());
  engine_.Trace("SupendRefresh_Click", "Suspend Refresh changed");
}

void MenuCommands::mnuStat_Click() {
  MenuItem& item = view_.Menu(menu::kStat);
  item.SetChecked(!item.Checked());
  // Statistics appear only when the cycle is armed and the new check is on; a checked item while
  // unarmed still hides them.
  if (engine_.Cycle().Armed() && item.Checked())
    view_.ShowStatistics();
  else
    view_.HideStatistics();
}

void MenuCommands::mnuConfig_Click() {
  engine_.Trace("Config_Click", "Display Configuration Dialog");
  view_.ShowConfigurationModal();
}

void MenuCommands::mnuLogShow_Click() {
  // The desktop's handler needs a path that does not depend on our folder.
  std::error_code ec;
  // The error_code overload does not throw; on failure the relative log path is opened as it is.
  const std::filesystem::path absolute = std::filesystem::absolute(log_.LogPath(), ec);
  system_.ShellOpen((ec ? log_.LogPath() : absolute).string());
}

void MenuCommands::mnuLogClear_Click() {
  if (view_.MessageBox("Do you really want to clear the entire log ?",
                       MsgBoxStyle::kQuestionYesNo) == MsgBoxResult::kYes)
    log_.Clear();
}

void MenuCommands::mnuDoc_Click() {
  // An empty folder is resolved at click time, e.g. working folder /w and page p open /w/p.
  const std::filesystem::path folder = help_.documentationFolder.empty()
                                           ? std::filesystem::current_path()
                                           : help_.documentationFolder;
  system_.ShellOpen((folder / help_.documentationPage).string());
}

void MenuCommands::mnuOnline_Click() { system_.ShellOpen(help_.onlineAddress); }

void MenuCommands::mnuAbout_Click() { view_.ShowAboutModal(); }

}  // namespace orvantix
