#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/engine/engine.h"
#include "app/engine/menu_names.h"
#include "app/engine/state_words.h"

namespace orvantix {

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A snapshot at the start and a mail at the end of each recording. Without
// a mailer there is nothing to send: no snapshot, and no row about it.
bool MailWanted(const EngineState& state, const Switches& switches,
                const NotificationMail* mailer) {
  return mailer != nullptr && state.Notify == 1 && !IsBlank(state.EMail) &&
         !IsBlank(state.SMTPServer) && !switches.NoMail;
}

// After a failed recording a new start is tried at most this often, so a
// folder that cannot be written does not turn every motion frame into one.
constexpr std::int64_t kRetrySeconds = 10;

std::int64_t WholeSecondsSince(SteadyTime since, SteadyTime now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
}

std::int16_t ClampToInt16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Leaves the cycle's ending when the scope ends, also when it ends early.
class EndingScope {
 public:
  explicit EndingScope(RecordingCycle& cycle) : cycle_(cycle) {}
  ~EndingScope() { cycle_.Ended(); }
  EndingScope(const EndingScope&) = delete;
  EndingScope& operator=(const EndingScope&) = delete;

 private:
  RecordingCycle& cycle_;
};

}  // namespace

void Engine::StartStop() {
  if (cycle_.Armed()) {
    Trace("Stop", "Step 1");
    view_.Timer1().SetEnabled(false);
    // A running recording ends with the watch already off: logged, but
    // neither mailed nor followed by a wait for calm.
    const bool recording = cycle_.Recording();
    if (recording) cycle_.BeginEnding();
    cycle_.SwitchOff();
    Trace("Stop", "Step 2");
    if (recording) EndRecording();
    view_.Menu(menu::kStart).SetCaption("&Start");
    view_.Menu(menu::kTimer).SetVisible(true);
    Trace("Stop", "Step 3");
    Show(kPanelDeviation, "");
    Show(kPanelState, state_word::kOff);
    Show(kPanelRefresh, "");
    view_.HideStatistics();
    Tell({WatchEventKind::kWatchOff});
    return;
  }

  Trace("Start", "Step 1");
  if (cycle_.Repairing()) {
    // A recording left by an abnormal end is still being made whole.
    Show(kPanelMessage, panel_text::kRepairingRecording);
    Note("a recording is being repaired; the watch stays off until it is done");
    return;
  }
  if (system_.FreeSpaceMB(state_.VidPath) < state_.LowSpace) {
    Show(kPanelMessage, panel_text::kLowDiskSpace);
    Note(LowSpaceText() + "; the watch stays off");
    return;
  }
  Trace("Start", "Step 2");
  state_.RecordingFailure.clear();
  cycle_.SwitchOn();
  ++measureEpoch_;  // frames still measured from before are stale
  view_.Menu(menu::kStart).SetCaption("&Stop");
  view_.Menu(menu::kTimer).SetVisible(false);
  Trace("Start", "Step 3");
  Show(kPanelState, state_word::kStandby);
  Show(kPanelMessage, "");
  state_.BaseSize = 0;
  view_.Timer1().SetEnabled(true);
  state_.RefreshRemaining = 0;
  state_.FrameCount = 0;
  state_.BaseCount = 0;
  state_.LastSize = 0;
  state_.LastDeviation = 0.0f;
  if (view_.Menu(menu::kStat).Checked()) view_.ShowStatistics();
  Tell({WatchEventKind::kWatchOn});

  if (!state_.SAVER.empty() && state_.SAVER.rfind("--- ", 0) != 0) {
    // Without a known saver folder the bare name would be looked up in the
    // current folder, where any program of that name would be started.
    const std::string folder = system_.SystemFolder();
    if (!folder.empty()) system_.ShellOpen(folder + state_.SAVER + ".scr");
  }
}

void Engine::SuspendRecording() {
  cycle_.BeginEnding();
  EndRecording();
}

void Engine::EndRecording() {
  EndingScope ending(cycle_);

  Trace("Suspend", "Step 1");
  view_.Menu(menu::kSuspend).SetEnabled(false);
  // A start still waiting for its tick would otherwise begin a capture that
  // no state knows of, even after the watch was switched off.
  view_.Timer2().SetEnabled(false);

  Trace("Suspend", "Step 2");
  kelvra_.StopCapture();
  const auto seconds = WholeSecondsSince(captureStartTime_, clock_.SteadyNow());
  if (kelvra_.HasOverlay() && !state_.NoOverlay) {
    kelvra_.SetOverlay(false);
    kelvra_.SetPreview(true);
  }

  Trace("Suspend", "Step 3");
  PumpMessages();

  Trace("Suspend", "Step 4");
  const std::string file = kelvra_.CaptureFile();
  std::error_code ec;
  const bool emptyFile =
      std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec;
  const bool noFrames = cycle_.CaptureStarted() && (kelvra_.FramesCaptured() == 0 || emptyFile);
  if (cycle_.CaptureStarted())
    Tell({WatchEventKind::kRecordingEnded, file, "", seconds, !noFrames && captureError_.empty()});
  if (noFrames) {
    // A file without frames plays nothing: it goes, and the log says why.
    std::filesystem::remove(file, ec);
    const std::string reason =
        captureError_.empty() ? std::string(panel_text::kNoFramesWritten) : captureError_;
    AddLogEntry(state_.RecordStartText, panel_text::kRecordingFailed + reason, "");
    Tell({WatchEventKind::kRecordingFailed, file, reason});
    NoteRecordingFailure(reason);
  } else {
    AddLogEntry(state_.RecordStartText, NowText(), file);
    if (cycle_.CaptureStarted() && !captureError_.empty()) NoteRecordingFailure(captureError_);
  }
  ClearRecordingFromJournal();
  captureError_.clear();
  Show(kPanelDeviation, "");
  // The watch may have been switched off while messages ran.
  Show(kPanelState, IdleStateWord());
  Show(kPanelStopIn, "");
  Show(kPanelMessage, state_.RecordingFailure.empty()
                          ? std::string()
                          : panel_text::kRecordingFailed + state_.RecordingFailure);
}

void Engine::NoteRecordingFailure(const std::string& reason) {
  state_.RecordingFailure = reason;
  state_.RecordingFailureTime = clock_.SteadyNow();
}

bool Engine::RetryHeldBack() const {
  return !state_.RecordingFailure.empty() &&
         WholeSecondsSince(state_.RecordingFailureTime, clock_.SteadyNow()) < kRetrySeconds;
}

void Engine::Timer1_Timer() {
  // A tick that was already queued when the watch went off.
  if (!cycle_.Armed()) return;

  // A capture that ended by itself (device lost) must not leave the state
  // at RECORDING with nothing to count down: end and log the recording.
  if (cycle_.Recording() && !cycle_.StartPending() && !kelvra_.IsCapturing()) {
    Trace("Timer_1", "Capture ended by itself");
    SuspendRecording();
    if (state_.RecordingFailure.empty()) Show(kPanelMessage, panel_text::kCaptureStopped);
    if (!cycle_.Armed()) return;
  }

  // A scene changed for good (a light switched on) keeps every frame above
  // the threshold; without this limit such a recording would fill the disk.
  const bool overLimit =
      kelvra_.IsCapturing() && cycle_.Recording() && state_.MaxRecordSeconds > 0 &&
      WholeSecondsSince(state_.RecordStartTime, clock_.SteadyNow()) >= state_.MaxRecordSeconds;
  if (kelvra_.IsCapturing() && (cycle_.StopPending() || overLimit)) {
    std::int64_t remaining = 0;
    if (cycle_.StopPending()) {
      Trace("Timer_1", "Countdown ending period");
      remaining =
          state_.RecordSeconds - WholeSecondsSince(state_.StopRequestTime, clock_.SteadyNow());
      Show(kPanelStopIn, DecimalText(remaining) + " sec");
    }
    if (remaining < 1 || overLimit) {
      if (overLimit) Trace("Timer_1", "Maximum recording time reached");
      const std::string startTime = state_.RecordStartText;
      SuspendRecording();
      // The lasting change becomes the new base, so it stops counting as motion.
      if (overLimit) state_.BaseSize = 0;
      // Switched off while the recording ended: no mail, as for any stop.
      if (!cycle_.Armed()) return;
      if (state_.TimeType == 2) {
        Show(kPanelState, state_word::kRecorded);
        cycle_.WaitForCalm();
      }
      if (MailWanted(state_, switches_, mailer_)) {
        MailRecording(startTime);
        return;
      }
    }
  } else {
    Show(kPanelStopIn, "");
  }

  const bool capturing = kelvra_.IsCapturing();
  if ((!capturing || !state_.SuspendRefresh) && state_.RefreshSeconds > 0 && state_.BaseSize > 0 &&
      !cycle_.AwaitCalm()) {
    Trace("Timer_1", "Check new base");
    const std::int64_t remaining =
        state_.RefreshSeconds - WholeSecondsSince(state_.BaseTime, clock_.SteadyNow());
    Show(kPanelRefresh, DecimalText(remaining) + " sec");
    if (remaining < 1) state_.BaseSize = 0;
    state_.RefreshRemaining = ClampToInt16(remaining);
  } else {
    const bool waiting = state_.BaseSize > 0 && state_.RefreshSeconds > 0 &&
                         ((capturing && state_.SuspendRefresh) || cycle_.AwaitCalm());
    Show(kPanelRefresh, waiting ? panel_text::kWait : "");
  }

  Trace("Timer_1", "Check low space");
  if (system_.FreeSpaceMB(state_.VidPath) < state_.LowSpace) {
    Note(LowSpaceText() + "; the watch is switched off");
    StartStop();
    Show(kPanelMessage, panel_text::kLowDiskSpace);
  }
}

void Engine::Timer2_Timer() {
  cycle_.StartTicked();
  view_.Timer2().SetEnabled(false);
  Trace("Timer_2", "Step 1");

  if (MailWanted(state_, switches_, mailer_)) {
    Trace("Timer_2", "Step 2 (Snapshot)");
    state_.SnapshotDib = state_.VidPath + "StillShot.dib";
    try {
      kelvra_.SaveFrameDib(state_.SnapshotDib);
    } catch (const platform::capture::CaptureError& error) {
      Trace("Timer_2", std::string("Snapshot failed: ") + error.what());
      // The mail must not carry the picture of an earlier recording.
      std::error_code ignored;
      std::filesystem::remove(state_.SnapshotDib, ignored);
    }
  }

  Trace("Timer_2", "Step 3");
  const bool overlay = kelvra_.HasOverlay() && !state_.NoOverlay;
  if (overlay) {
    kelvra_.SetPreview(false);
    kelvra_.SetOverlay(true);
  }

  Trace("Timer_2", "Step 4");
  // Noted before the file exists, so no file of ours is ever left unnoted.
  NoteRecordingInJournal();
  try {
    kelvra_.StartCapture();
    captureStartTime_ = clock_.SteadyNow();
    Tell({WatchEventKind::kRecordingStarted, kelvra_.CaptureFile()});
  } catch (const platform::capture::CaptureError& error) {
    // No state may say RECORDING without a capture: back to standby, with
    // the reason where the start time would have been.
    const std::string message = panel_text::kRecordingFailed + std::string(error.what());
    Trace("Timer_2", message);
    Tell({WatchEventKind::kRecordingFailed, "", error.what()});
    ClearRecordingFromJournal();
    if (overlay) {
      kelvra_.SetOverlay(false);
      kelvra_.SetPreview(true);
    }
    view_.Menu(menu::kSuspend).SetEnabled(false);
    cycle_.CaptureFailed();
    NoteRecordingFailure(error.what());
    Show(kPanelDeviation, "");
    Show(kPanelState, IdleStateWord());
    Show(kPanelStopIn, "");
    Show(kPanelMessage, message);
    return;
  }
  cycle_.CaptureBegan();
  if (!state_.RecordingFailure.empty()) {
    state_.RecordingFailure.clear();
    Show(kPanelMessage, state_.RecordStartText);
  }
}

void Engine::MailRecording(const std::string& startTime) {
  if (!mailer_) return;
  cycle_.BeginMail();
  Show(kPanelDeviation, panel_text::kNotApplicable);
  Show(kPanelState, state_word::kMailing);
  Show(kPanelRefresh, panel_text::kNotApplicable);
  view_.Timer1().SetEnabled(false);
  mailer_->SendMail(startTime);
}

void Engine::MailFinished(bool sent, const std::string& errorDescription) {
  if (sent)
    Tell({WatchEventKind::kMailSent, "", state_.EMail});
  else
    Tell({WatchEventKind::kMailFailed, "", errorDescription});
  AddLogEntry(NowText(),
              sent ? "Mail sent to " + state_.EMail : "Error sending mail: " + errorDescription,
              "");
  // The state shown must stay true to the watch: OFF when it was switched
  // off meanwhile, RECORDING when it was switched on again and a new
  // recording has begun, RECORDED only while the fixed rule waits for calm.
  if (!cycle_.Armed())
    Show(kPanelState, state_word::kOff);
  else if (cycle_.Recording())
    Show(kPanelState, state_word::kRecording);
  else if (sent && state_.TimeType == 2 && cycle_.AwaitCalm())
    Show(kPanelState, state_word::kRecorded);
  else
    Show(kPanelState, state_word::kStandby);
  cycle_.MailDone();
  if (cycle_.Armed()) view_.Timer1().SetEnabled(true);
}

}  // namespace orvantix
