// The program's parts, built, wired, owned and torn down in one place: the
// engine and the window, the frame measure, the menu commands, power, the
// remote console, the mail and its component registry, the recordings
// journal and its repair, and the operator's lines. The window is one part
// among them, not their owner.
//
// Parts are members in the order they are built; C++ tears them down in the
// reverse order, so each part outlives every part that uses it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/engine/engine.h"
#include "app/engine/event_lines.h"
#include "app/notify/notification_mailer.h"
#include "app/notify/telnet_console.h"
#include "app/recovery/journal_file.h"
#include "app/recovery/recording_recovery.h"
#include "app/ui/activity_log.h"
#include "app/ui/forms/form1.h"
#include "app/ui/forms/qt_adapters.h"
#include "app/ui/host_power.h"
#include "app/ui/menu_commands.h"
#include "platform/automation/component_registry.h"
#include "platform/automation/control_collection.h"
#include "platform/net/winsock.h"
#include "platform/power/logind_bus.h"
#include "platform/power/suspend_guard.h"
#include "platform/registry/idle_suspend.h"
#include "platform/registry/linux_registry_view.h"
#include "vexhook/vexhook.h"

class QWidget;

namespace orvantix {

namespace measure {
class MeasurePool;
}

// What the program runs on: the camera, the store, the host and the clock
// (real ones in main, fakes in tests), and where its files go.
struct ProgramServices {
  platform::capture::CaptureControl& kelvra;
  QWidget* kelvraWidget;  // shows the live picture of `kelvra`; the window adopts it
  platform::settings::SettingsStore& store;
  platform::system::SystemServices& system;
  Clock& clock;
  Switches switches;
  EngineOptions options;
  // The activity log and the documentation page (empty: the current folder).
  std::filesystem::path dataFolder;
  std::filesystem::path recordingJournal;  // the recordings in progress
  std::string journalOwner;                // whose entries are repaired here
  std::ostream& errors;                    // the operator's lines
};

class Program {
 public:
  explicit Program(ProgramServices services);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up: the repair of what an abnormal end left begins, then the
  // window loads (so /START waits for the repairs).
  void Load();

  Form1& Window() { return *window_; }
  Engine& WatchEngine() { return *engine_; }
  MenuCommands& Commands() { return *commands_; }
  HostPower& Power() { return *power_; }
  TelnetConsole& Console() { return *console_; }
  NotificationMailer& Mailer() { return *mailer_; }
  // The controls added at run time (the mail control "SMTP").
  platform::automation::ControlCollection& Controls() { return controls_; }
  platform::net::Winsock& Winsock() { return winsock_; }

 private:
  // Binds an event sink for as long as it lives.
  class CaptureBinding {
   public:
    CaptureBinding(platform::capture::CaptureControl& kelvra,
                   platform::capture::CaptureEvents& events);
    ~CaptureBinding();
    CaptureBinding(const CaptureBinding&) = delete;
    CaptureBinding& operator=(const CaptureBinding&) = delete;

   private:
    platform::capture::CaptureControl& kelvra_;
  };

  void MeasureOnWorkers();

  ProgramServices services_;
  EventLines eventLines_;
  // Every control created through the registry is released before it ends;
  // the libraries it loaded stay mapped for the queued events.
  platform::automation::ComponentRegistry components_;
  platform::automation::ControlCollection controls_{components_};
  // The hook's library outlives the hook; the hook ends before the window.
  vexhook::Library subclassing_;
  ActivityLog log_;
  recovery::JournalFile recordingJournal_;
  std::unique_ptr<Form1> window_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<CaptureBinding> captureBinding_;
  // Frames are compressed on these workers (none: in the frame event).
  std::unique_ptr<MeasureHandBack> measureHandBack_;
  std::unique_ptr<measure::MeasurePool> measurePool_;
  std::unique_ptr<MenuCommands> commands_;
  platform::power::LogindBus powerBus_;
  platform::power::SuspendGuard suspendGuard_{powerBus_};
  platform::registry::HostIdleSuspend idleSuspend_;
  platform::registry::LinuxRegistryView registry_{idleSuspend_};
  std::unique_ptr<HostPower> power_;
  platform::net::Winsock winsock_;
  QtTimerControl brakeTimer_;  // the console's pause after a wrong password
  std::unique_ptr<TelnetConsole> console_;
  // The configuration dialog opens and closes the console's listener.
  std::unique_ptr<ListenerControl> consoleListener_;
  std::unique_ptr<NotificationMailer> mailer_;
  ActivityLog recoveryLog_;
  std::unique_ptr<recovery::RecordingRecovery> recovery_;
};

}  // namespace orvantix
