// Orvantix: watches one camera, records on motion, keeps an activity log.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <iostream>

#include "app/engine/data_folder.h"
#include "app/engine/switches.h"
#include "app/ui/forms/form1.h"
#include "app/ui/forms/message_box.h"
#include "app/ui/forms/signal_closer.h"
#include "platform/capture/capture_widget.h"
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

}  // namespace

int main(int argc, char** argv) {
  ChooseOffscreenWithoutDisplay();
  QApplication app(argc, argv);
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

  const Switches switches = Switches::Parse(JoinCommandLine(argc, argv));
  PrepareDataFolder(platform::system::ProgramDataFolder());

  platform::settings::IniSettingsStore store;
  platform::system::HostSystem system;
  SystemClock clock;
  auto* kelvra = new platform::capture::CaptureWidget;

  EngineOptions options;
  options.traceFilePath = TraceFilePath();
  options.defaultVidPath = platform::system::DefaultVideoFolder();

  // The data folder is the current folder (PrepareDataFolder).
  Form1 form(*kelvra, kelvra, store, system, switches, options, {}, clock);
  SignalCloser closer(form);
  form.Load();
  if (closer.Requested()) {
    // A signal during start-up: end now, through the normal unload.
    form.close();
    return 0;
  }
  form.show();
  return app.exec();
}
