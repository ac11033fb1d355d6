// Orvantix: watches one camera, records on motion, keeps an activity log.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/notify/remote_password_command.h"
#include "app/program/application.h"
#include "app/ui/forms/qt_messages.h"
#include "platform/settings/ini_settings_store.h"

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
  if (const std::string problem = orvantix::Application::SettingsReadProblem(store);
      !problem.empty()) {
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

}  // namespace

int main(int argc, char** argv) {
  const auto commandLine =
      orvantix::cli::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto exitCode = AnswerCommandLine(commandLine)) return *exitCode;

  ChooseOffscreenWithoutDisplay();
  orvantix::FilterQtMessages(commandLine.switches.Debug);
  orvantix::Application application(argc, argv, commandLine.switches);
  return application.Run();
}
