// Orvantix: watches one camera, records on motion, keeps an activity log.
#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/engine/data_folder.h"
#include "app/engine/stream_journal.h"
#include "app/engine/switches.h"
#include "app/notify/remote_password_command.h"
#include "app/recovery/journal_file.h"
#include "app/recovery/recording_recovery.h"
#include "app/ui/activity_log.h"
#include "app/ui/forms/app_icon.h"
#include "app/ui/forms/form1.h"
#include "app/ui/forms/message_box.h"
#include "app/ui/forms/qt_messages.h"
#include "app/ui/forms/signal_closer.h"
#include "platform/capture/capture_widget.h"
#include "platform/capture/device_settings_file.h"
#include "platform/capture/environment.h"
#include "platform/settings/folder_lock.h"
#include "platform/settings/ini_settings_store.h"
#include "platform/system/folders.h"
#include "platform/system/host_system.h"

namespace {

// Without a display the program still runs, as a headless watch.
void ChooseOffscreenWithoutDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!x11 || !*x11) && (!wayland || !*wayland))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Usage, version and command-line errors need neither a display nor Qt.
// Returns the exit code when the program is to end here.
std::optional<int> AnswerCommandLine(const orvantix::cli::CommandLine& commandLine);

// Stores the remote-console password and ends, without a window.
int RunSetRemotePassword();

// Why the program's settings file exists but cannot be read (a folder, a
// FIFO or a device in its place, too large, no permission), as a line for
// the operator; empty when it was read or is missing. Such a file is never
// written over, and the program does not run on defaults in its place.
std::string SettingsReadProblem(platform::settings::IniSettingsStore& store) {
  const std::error_code error = store.ReadError(orvantix::Settings::kApp);
  if (!error) return {};
  return "cannot read the settings " +
         platform::settings::IniSettingsStore::DefaultPath(orvantix::Settings::kApp).string() +
         ": " + error.message();
}

std::optional<int> AnswerCommandLine(const orvantix::cli::CommandLine& commandLine) {
  using orvantix::cli::Action;
  constexpr const char* kName = "orvantix";
  switch (commandLine.action) {
    case Action::kHelp:
      std::cout << orvantix::cli::UsageText(kName);
      return orvantix::cli::kExitOk;
    case Action::kVersion:
      std::cout << orvantix::cli::VersionText(kName);
      return orvantix::cli::kExitOk;
    case Action::kError:
      std::cerr << kName << ": " << commandLine.error << "\nTry '" << kName
                << " --help' for more information.\n";
      return orvantix::cli::kExitUsage;
    case Action::kSetRemotePassword:
      return RunSetRemotePassword();
    case Action::kRun:
      break;
  }
  return std::nullopt;
}

int RunSetRemotePassword() {
  platform::settings::IniSettingsStore store;
  if (const std::string problem = SettingsReadProblem(store); !problem.empty()) {
    std::cerr << "orvantix: " << problem << '\n';
    return 1;
  }
  const int code =
      orvantix::SetRemotePassword(std::cin, store, std::cout, std::cerr, isatty(STDIN_FILENO) == 1);
  if (code == 0 && store.LastWriteError()) {
    std::cerr << "orvantix: cannot write the settings: " << store.LastWriteError().message()
              << '\n';
    return 1;
  }
  return code;
}

bool HasCamera(platform::capture::CaptureControl& kelvra) {
  for (int index = 0; index < platform::capture::CaptureControl::kMaxDrivers; ++index) {
    if (!kelvra.DriverName(index).empty()) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto commandLine =
      orvantix::cli::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto exitCode = AnswerCommandLine(commandLine)) return *exitCode;

  ChooseOffscreenWithoutDisplay();
  orvantix::FilterQtMessages(commandLine.switches.Debug);
  QApplication app(argc, argv);
  QApplication::setWindowIcon(orvantix::AppIcon());
  QApplication::setDesktopFileName("orvantix");
  std::setlocale(LC_ALL, "");
  // Settings and the log keep "." decimals whatever the locale.
  std::setlocale(LC_NUMERIC, "C");

  using namespace orvantix;
  // One program per settings folder; a second camera runs with a folder of
  // its own (XDG_CONFIG_HOME).
  const std::filesystem::path settingsFolder =
      platform::settings::IniSettingsStore::DefaultPath(Settings::kApp).parent_path();
  const platform::settings::FolderLock instanceLock(settingsFolder, Settings::kApp);
  if (instanceLock.HeldElsewhere()) {
    const std::string text = std::string(Engine::kTitle) +
                             " is already running with the settings in " + settingsFolder.string() +
                             ".";
    std::cerr << "orvantix: " << text << '\n';
    if (!NobodyCanAnswer()) MakeMessageBox(nullptr, text, MsgBoxStyle::kCriticalOk)->exec();
    return 1;
  }
  if (!instanceLock.Held())
    std::cerr << "orvantix: cannot lock " << instanceLock.Path().string() << ": "
              << instanceLock.Error() << "; a second instance would not be stopped\n";

  platform::settings::IniSettingsStore store;
  if (const std::string problem = SettingsReadProblem(store); !problem.empty()) {
    std::cerr << "orvantix: " << problem << '\n';
    if (!NobodyCanAnswer()) MakeMessageBox(nullptr, problem, MsgBoxStyle::kCriticalOk)->exec();
    return 1;
  }

  const Switches switches = commandLine.switches;
  PrepareDataFolder(platform::system::ProgramDataFolder());

  platform::system::HostSystem system;
  SystemClock clock;
  StreamJournal journal(std::cerr, clock);
  auto* kelvra = new platform::capture::CaptureWidget;
  // The drivers keep their dialog settings beside the program's own.
  kelvra->SetSettingsFile(
      platform::settings::IniSettingsStore::DefaultPath("Orvantix").parent_path() /
      platform::capture::DeviceSettingsFile::kFileName);

  EngineOptions options;
  options.traceFilePath = TraceFilePath();
  options.defaultVidPath = platform::system::DefaultVideoFolder();

  // Outlives the form: the recording running at unload is cleared from it.
  recovery::JournalFile recordingJournal(
      std::filesystem::path(DataFolder()) / recovery::JournalFile::kFileName,
      settingsFolder.string());

  // The data folder is the current folder (PrepareDataFolder).
  Form1 form(*kelvra, kelvra, store, system, switches, options, {}, clock);
  SignalCloser closer(form);
  form.WatchEngine().SetJournal(&journal);
  form.WatchEngine().SetRecordingJournal(&recordingJournal);
  // Before the form loads, so that /START waits for the repairs.
  ActivityLog recoveryLog;
  recovery::RecordingRecovery recovery(recordingJournal, recoveryLog, journal, form.WatchEngine());
  recovery.Begin();
  form.Load();
  if (closer.Requested()) {
    // A signal during start-up: end now, through the normal unload.
    form.close();
    return 0;
  }
  if (!switches.NoHw && !HasCamera(*kelvra)) {
    std::cerr << "orvantix: no camera found. To watch without one, start with a virtual camera: "
              << platform::capture::kVirtualCameraVariable
              << "=scene (a test scene), or set it to a video file or a stream URI\n";
  }
  form.show();
  return app.exec();
}
