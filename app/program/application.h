// The running program: Qt, the lock on the settings folder, the real
// camera, store, host and clock, and the program's parts over them. main
// makes one and runs it; its end tears everything down in order.
#pragma once

#include <QApplication>
#include <memory>
#include <optional>
#include <string>

#include "app/engine/clock.h"
#include "app/engine/switches.h"
#include "platform/settings/folder_lock.h"
#include "platform/settings/ini_settings_store.h"
#include "platform/system/host_system.h"

namespace platform::capture {
class CaptureWidget;
}

namespace orvantix {

class Program;
class SignalCloser;

class Application {
 public:
  Application(int& argc, char** argv, Switches switches);
  ~Application();  // the parts first (the window, and the camera with it), then Qt
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Why the settings file cannot be read (a folder, a FIFO or a device in
  // its place, too large, no permission), as a line for the operator; empty
  // when it was read or is missing. Such a file is never written over, and
  // the program does not run on defaults in its place.
  static std::string SettingsReadProblem(platform::settings::IniSettingsStore& store);

  // Builds the parts, repairs what an abnormal end left, loads and shows the
  // window and runs until it closes. The exit code: 0, or 1 when another
  // program holds the settings folder or the settings cannot be read.
  int Run();

 private:
  // False when another program runs on the settings folder (said already).
  bool LockSettingsFolder();
  void Build();

  Switches switches_;
  QApplication qt_;
  std::optional<platform::settings::FolderLock> instanceLock_;
  platform::settings::IniSettingsStore store_;
  platform::system::HostSystem system_;
  SystemClock clock_;
  platform::capture::CaptureWidget* kelvra_ = nullptr;  // the window owns it
  std::unique_ptr<Program> program_;
  std::unique_ptr<SignalCloser> closer_;
};

}  // namespace orvantix
