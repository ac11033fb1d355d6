/*
 * Sets up Qt and the locale, then Run takes the program through a fixed order: lock the settings
 * folder, refuse unreadable settings, build the capture widget and the Program, load, and then
 * either close at once on a signal already received or show the window and run Qt's event loop.
 * Build comes only after both checks, and Load comes before the window is shown.
 */
#include "app/program/application.h"

#include <clocale>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/engine/data_folder.h"
#include "app/program/program.h"
#include "app/recovery/journal_file.h"
#include "app/ui/forms/app_icon.h"
#include "app/ui/forms/message_box.h"
#include "app/ui/forms/signal_closer.h"
#include "platform/capture/capture_widget.h"
#include "platform/capture/device_settings_file.h"
#include "platform/capture/environment.h"
#include "platform/system/folders.h"

namespace orvantix {

namespace {

bool HasCamera(platform::capture::CaptureControl& kelvra) {
  for (int index = 0; index < platform::capture::CaptureControl::kMaxDrivers; ++index) {
    // A camera counts as present when any of the kMaxDrivers slots reports a non-empty driver
    // name.
    if (!kelvra.DriverName(index).empty()) return true;
  }
  return false;
}

std::filesystem::path SettingsFolder() {
  // Derived from the ini file's default path, so the lock, the device settings file and the
  // settings share one folder.
  return platform::settings::IniSettingsStore::DefaultPath(Settings::kApp).parent_path();
}

}  // namespace

Application::Application(int& argc, char** argv, Switches switches)
    : switches_(switches), qt_(argc, argv) {
  QApplication::setWindowIcon(AppIcon());
  QApplication::setDesktopFileName("orvantix");
  // The empty name takes every category from the environment before the numeric one is narrowed
  // again.
  std::setlocale(LC_ALL, "");
  // Settings and the log keep "." decimals whatever the locale.
  std::setlocale(LC_NUMERIC, "C");
}

Application::~Application() = default;

std::string Application::SettingsReadProblem(platform::settings::IniSettingsStore& store) {
  const std::error_code error = store.ReadError(Settings::kApp);
  if (!error) return {};
  return "cannot read the settings " +
         platform::settings::IniSettingsStore::DefaultPath(Settings::kApp).string() + ": " +
         error.message();
}

bool Application::LockSettingsFolder() {
  // One program per settings folder; a second camera runs with a folder of
  // its own (XDG_CONFIG_HOME).
  const std::filesystem::path folder = SettingsFolder();
  // The lock stays in instanceLock_ for the Application's whole life, so it is held until the
  // program ends.
  const auto& lock = instanceLock_.emplace(folder, Settings::kApp);
  if (lock.HeldElsewhere()) {
    const std::string text = std::string(Engine::kTitle) +
                             " is already running with the settings in " + folder.string() + ".";
    std::cerr << "orvantix: " << text << '\n';
    // The message box appears only when someone can answer it; otherwise the stderr line is all.
    if (!NobodyCanAnswer()) MakeMessageBox(nullptr, text, MsgBoxStyle::kCriticalOk)->exec();
    return false;
  }
  // A lock that failed for another reason is only warned about, and the run goes on.
  if (!lock.Held())
    std::cerr << "orvantix: cannot lock " << lock.Path().string() << ": " << lock.Error()
              << "; a second instance would not be stopped\n";
  return true;
}

void Application::Build() {
  // Runs first in Build, because the journal path below is built from DataFolder().
  PrepareDataFolder(platform::system::ProgramDataFolder());
  // The window adopts the camera's picture and ends it with itself.
  auto* kelvra = kelvra_ = new platform::capture::CaptureWidget;
  // The drivers keep their dialog settings beside the program's own.
  kelvra->SetSettingsFile(SettingsFolder() / platform::capture::DeviceSettingsFile::kFileName);

  EngineOptions options;
  options.traceFilePath = TraceFilePath();
  options.defaultVidPath = platform::system::DefaultVideoFolder();
  // The data folder is the current folder (PrepareDataFolder).
  program_ = std::make_unique<Program>(
      ProgramServices{*kelvra,
                      kelvra,
                      store_,
                      system_,
                      clock_,
                      switches_,
                      options,
                      {},
                      std::filesystem::path(DataFolder()) / recovery::JournalFile::kFileName,
                      SettingsFolder().string(),
                      std::cerr});
  // The closer is bound to the window once it exists; Run asks it after Load whether a signal
  // came.
  closer_ = std::make_unique<SignalCloser>(program_->Window());
}

int Application::Run() {
  // The lock comes before the settings are read, so a second instance stops before it touches
  // them.
  if (!LockSettingsFolder()) return 1;
  if (const std::string problem = SettingsReadProblem(store_); !problem.empty()) {
    std::cerr << "orvantix: " << problem << '\n';
    if (!NobodyCanAnswer()) MakeMessageBox(nullptr, problem, MsgBoxStyle::kCriticalOk)->exec();
    return 1;
  }
  Build();
  program_->Load();
  if (closer_->Requested()) {
    // A signal during start-up: end now, through the normal unload.
    program_->Window().close();
    return 0;
  }
  // A missing camera only brings a hint; the window is shown all the same.
  if (!switches_.NoHw && !HasCamera(*kelvra_)) {
    std::cerr << "orvantix: no camera found. To watch without one, start with a virtual camera: "
              << platform::capture::kVirtualCameraVariable
              << "=scene (a test scene), or set it to a video file or a stream URI\n";
  }
  program_->Window().show();
  // Qt's exit code becomes the program's exit code.
  return QApplication::exec();
}

}  // namespace orvantix
