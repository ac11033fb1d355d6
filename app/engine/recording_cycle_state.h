// The watch's recording cycle as one phase, changed only through the named
// transitions the engine makes as it runs (recording_cycle.cpp, motion.cpp).
// A transition from a phase it does not leave is asserted and changes
// nothing.
//
// Four facts stay beside the phase, because they are not steps of the
// cycle but cut across it:
// - CaptureStarted: whether the current recording's capture began. It still
//   counts while that recording is being ended, which is when its log row
//   is written.
// - Mailing: the mail of the last recording holds the watch (no frame is
//   decided, Timer1 waits). It lasts over STANDBY and RECORDED alike and
//   over a switch-off, until the mail is done; switching on releases it.
// - Repairing: recordings cut off by an abnormal end are being repaired.
//   It holds the watch off and outlives any phase; a /START meanwhile waits
//   for the repairs' end.
// - ForceRecord: the remote console's one-shot request that the next
//   measured frame counts as motion; kept in any phase until a recording
//   is decided.
#pragma once

#include <initializer_list>

namespace orvantix {

class RecordingCycle {
 public:
  enum class Phase {
    kOff,           // the watch is off
    kStandby,       // on, waiting for motion
    kStartPending,  // motion decided a recording; Timer2's tick starts its capture
    kRecording,     // the recording runs (its capture begins at Timer2's tick)
    kStopPending,   // it runs, and its stop counts down
    // The recording is being ended; messages run meanwhile, so the watch
    // may be switched off (kEndingOff) and on again (kEnding) before the
    // end, which then returns to kOff or kStandby.
    kEnding,
    kEndingOff,
    kAwaitCalm,  // a fixed-time recording ended: a calm frame comes before a new one
  };

  Phase CurrentPhase() const { return phase_; }

  // The cycle as the rest of the program names it.
  bool Armed() const { return phase_ != Phase::kOff && phase_ != Phase::kEndingOff; }
  // A recording is decided and its end has not begun.
  bool Recording() const {
    return phase_ == Phase::kStartPending || phase_ == Phase::kRecording ||
           phase_ == Phase::kStopPending;
  }
  bool StartPending() const { return phase_ == Phase::kStartPending; }
  bool StopPending() const { return phase_ == Phase::kStopPending; }
  bool Ending() const { return phase_ == Phase::kEnding || phase_ == Phase::kEndingOff; }
  bool AwaitCalm() const { return phase_ == Phase::kAwaitCalm; }
  bool CaptureStarted() const { return captureStarted_; }
  bool Mailing() const { return mailing_; }
  bool Repairing() const { return repairing_; }
  bool ForceRecord() const { return forceRecord_; }

  // The window loads: the watch is off and nothing is asked of it.
  void Load();
  // kOff → kStandby; kEndingOff → kEnding. Releases the mail's hold.
  void SwitchOn();
  // kStandby, kAwaitCalm → kOff; kEnding → kEndingOff. A recording that
  // runs begins its end first.
  void SwitchOff();
  // kStandby → kStartPending; also from kStartPending, where a later motion
  // frame decides anew. Takes up ForceRecord.
  void DecideRecording();
  // Timer2 ticked: kStartPending → kRecording; the capture begins now.
  void StartTicked();
  void CaptureBegan();   // in kRecording
  void CaptureFailed();  // kRecording, its capture not begun → kStandby
  void RequestStop();    // kRecording → kStopPending
  void CancelStop();     // kStopPending → kRecording
  // kStartPending, kRecording, kStopPending → kEnding.
  void BeginEnding();
  // kEnding → kStandby; kEndingOff → kOff. The capture is over.
  void Ended();
  void WaitForCalm();   // kStandby → kAwaitCalm
  void CalmReturned();  // kAwaitCalm → kStandby
  void BeginMail();     // in kStandby or kAwaitCalm
  // The mail is done (also one whose hold was released meanwhile).
  void MailDone() { mailing_ = false; }
  void RequestRecording() { forceRecord_ = true; }
  void RepairStarted() { repairing_ = true; }
  // /START came while recordings are repaired.
  void StartAfterRepair();
  // Ends the repair hold; whether /START asked for the watch meanwhile.
  bool RepairsDone();

  // Tests put the cycle in an idle phase (kOff, kStandby, kAwaitCalm), with
  // or without a mail's hold, where the operations that lead there would
  // change more than the test arranges.
  void ArrangeForTesting(Phase idle, bool mailing);

 private:
  // Moves to `to` when the phase is one of `from`; asserts otherwise.
  bool Move(std::initializer_list<Phase> from, Phase to);

  Phase phase_ = Phase::kOff;
  bool captureStarted_ = false;
  bool mailing_ = false;
  bool repairing_ = false;
  bool startAfterRepair_ = false;
  bool forceRecord_ = false;
};

}  // namespace orvantix
