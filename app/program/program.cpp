/*
 * Wires the program's parts together: registers the Pelmora server, builds the window and the
 * engine, then the parts that use the engine (capture events, an optional measure pool, menu
 * commands, host power, the telnet console with its brake timer, the mailer and the recording
 * recovery), and attaches them to the window. The destructor unloads the window first, then clears
 * the engine's pointers to those parts. Load starts the recovery before the window loads.
 */
#include "app/program/program.h"

#include <QMetaObject>
#include <QObject>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

#include "app/measure/measure_pool.h"
#include "app/measure/measure_threads.h"
#include "platform/window/message_pump.h"
#include "tarnix/pelmora_ids.h"

namespace orvantix {

namespace {

// The configuration dialog's view of the console's listener: listening
// binds too, and reports an unavailable port itself.
class ConsoleListener final : public ListenerControl {
 public:
  ConsoleListener(platform::net::Winsock& winsock, TelnetConsole& console)
      : winsock_(winsock), console_(console) {}
  std::string LocalIP() const override { return winsock_.LocalIP(); }
  int State() const override { return winsock_.State(); }
  // Nothing to bind apart from listening: StartListening opens the socket itself.
  void Bind() override {}
  // Through StartListening a listen from the dialog also cancels a pending brake.
  void Listen() override { console_.StartListening(); }
  void Close() override { console_.StopListening(); }

 private:
  platform::net::Winsock& winsock_;
  TelnetConsole& console_;
};

// The frame measure's results reach the engine through a queued call on
// the UI thread; calls still queued when this ends die with its context.
class QueuedMeasureHandBack final : public MeasureHandBack {
 public:
  explicit QueuedMeasureHandBack(Engine& engine) : engine_(engine) {}
  void ResultsReady() override {
    // The queued call runs on the thread of context_, the UI thread that built it, so ResultsReady
    // may be called from a worker while MeasuredFramesReady always runs on the UI thread.
    QMetaObject::invokeMethod(
        &context_, [&engine = engine_] { engine.MeasuredFramesReady(); }, Qt::QueuedConnection);
  }

 private:
  Engine& engine_;
  QObject context_;
};

}  // namespace

Program::CaptureBinding::CaptureBinding(platform::capture::CaptureControl& kelvra,
                                        platform::capture::CaptureEvents& events)
    : kelvra_(kelvra) {
  // The sink is set for the binding's lifetime and cleared in its destructor, so capture events
  // stop with captureBinding_.
  kelvra_.SetEventSink(&events);
}

Program::CaptureBinding::~CaptureBinding() { kelvra_.SetEventSink(nullptr); }

Program::Program(ProgramServices services)
    : services_(std::move(services)),
      eventLines_(services_.errors, services_.clock),
      log_(services_.dataFolder),
      recordingJournal_(services_.recordingJournal, services_.journalOwner) {
  // Registered first, so the mailer's control can later be created by identifier.
  components_.RegisterServer(tarnix::kPelmoraProgId, tarnix::kPelmoraClassId,
                             tarnix::kTarnixLibrary);
  window_ = std::make_unique<Form1>(services_.kelvra, services_.kelvraWidget, services_.store,
                                    services_.system);
  engine_ = std::make_unique<Engine>(*window_, services_.kelvra, services_.store, services_.clock,
                                     services_.system, log_, services_.switches, services_.options);
  engine_->AddListener(&eventLines_);
  // The console's EndSession depends on this pump to send its text before it closes.
  engine_->SetPumpMessages(&platform::window::PumpMessages);
  engine_->SetRecordingJournal(&recordingJournal_);
  captureBinding_ = std::make_unique<CaptureBinding>(services_.kelvra, *engine_);
  MeasureOnWorkers();

  HelpTargets help;
  help.documentationFolder = services_.dataFolder;
  commands_ = std::make_unique<MenuCommands>(*engine_, *window_, services_.kelvra, services_.store,
                                             services_.system, log_, std::move(help));
  power_ = std::make_unique<HostPower>(*engine_, subclassing_.PredeclaredSubCls(), window_->Hwnd(),
                                       &suspendGuard_, registry_, services_.system);
  engine_->SetMessageHook(power_.get());
  console_ = std::make_unique<TelnetConsole>(*engine_, services_.kelvra, winsock_, brakeTimer_,
                                             services_.clock, services_.errors);
  engine_->SetRemoteConsole(console_.get());
  // The timer itself is the connection's context, so the connection ends with the timer.
  QObject::connect(&brakeTimer_.Timer(), &QTimer::timeout, &brakeTimer_.Timer(),
                   [this] { console_->BrakeTimer_Timer(); });
  consoleListener_ = std::make_unique<ConsoleListener>(winsock_, *console_);
  mailer_ = std::make_unique<NotificationMailer>(*engine_, controls_);
  engine_->SetMailer(mailer_.get());
  recovery_ = std::make_unique<recovery::RecordingRecovery>(recordingJournal_, log_, *engine_);

  window_->Attach({*engine_, *commands_, *power_, *consoleListener_, *console_});
}

Program::~Program() {
  // The watch ends as a closed window ends it, while every part still
  // lives; the parts then go in the reverse order of their building.
  window_->Unload();
  // The engine's pointers to the mailer, console, hook and measure pool are cleared before those
  // objects are destroyed with the members.
  engine_->SetMailer(nullptr);
  engine_->SetRemoteConsole(nullptr);
  engine_->SetMessageHook(nullptr);
  engine_->SetFrameMeasure(nullptr);
}

void Program::MeasureOnWorkers() {
  const int threads =
      measure::MeasureThreads(std::getenv(measure::kMeasureThreadsVariable), services_.errors);
  // One thread or fewer keeps measuring in the frame event, with no pool and no hand-back.
  if (threads <= 1) return;
  measureHandBack_ = std::make_unique<QueuedMeasureHandBack>(*engine_);
  try {
    // When the pool cannot be built, the runtime_error is reported and the engine keeps measuring
    // in the frame event.
    measurePool_ = std::make_unique<measure::MeasurePool>(threads, *measureHandBack_);
    engine_->SetFrameMeasure(measurePool_.get());
  } catch (const std::runtime_error& error) {
    services_.errors << "orvantix: " << error.what()
                     << "; frames are measured in the frame event\n";
  }
}

void Program::Load() {
  // Before the window loads, so that /START waits for the repairs.
  recovery_->Begin();
  window_->Load();
}

}  // namespace orvantix
