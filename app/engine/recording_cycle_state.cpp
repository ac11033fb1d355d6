/*
 * Carries out the recording cycle's transitions. Almost every phase change goes through Move,
 * which checks the current phase against the phases the transition may leave. A call from a wrong
 * phase asserts, and without assertions it changes nothing. The side flags change only after a
 * move succeeds or under their own checks.
 */
#include "app/engine/recording_cycle_state.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace orvantix {

using Phase = RecordingCycle::Phase;

// Without assertions, the false return is what keeps a wrong call harmless; DecideRecording relies
// on it before it clears the flags.
bool RecordingCycle::Move(std::initializer_list<Phase> from, Phase to) {
  const bool allowed = std::find(from.begin(), from.end(), phase_) != from.end();
  assert(allowed && "no such transition from the current phase");
  if (allowed) phase_ = to;
  return allowed;
}

void RecordingCycle::Load() {
  assert(phase_ == Phase::kOff);
  forceRecord_ = false;
}

void RecordingCycle::SwitchOn() {
  assert(!repairing_ && "the watch stays off while recordings are repaired");
  if (repairing_) return;
  // A switch-on during an ending goes back to kEnding, so Ended later lands in kStandby rather
  // than kOff; either way the mail's hold is released.
  if (Move({Phase::kOff, Phase::kEndingOff},
           phase_ == Phase::kEndingOff ? Phase::kEnding : Phase::kStandby))
    mailing_ = false;
}

void RecordingCycle::SwitchOff() {
  Move({Phase::kStandby, Phase::kAwaitCalm, Phase::kEnding},
       phase_ == Phase::kEnding ? Phase::kEndingOff : Phase::kOff);
}

void RecordingCycle::DecideRecording() {
  // Repeated in kStartPending, this still clears both flags, so a second motion frame before
  // Timer2 ticks keeps the capture marked as not begun.
  if (!Move({Phase::kStandby, Phase::kStartPending}, Phase::kStartPending)) return;
  captureStarted_ = false;
  forceRecord_ = false;
}

void RecordingCycle::StartTicked() { Move({Phase::kStartPending}, Phase::kRecording); }

void RecordingCycle::CaptureBegan() {
  assert(phase_ == Phase::kRecording);
  if (phase_ == Phase::kRecording) captureStarted_ = true;
}

void RecordingCycle::CaptureFailed() {
  assert(!captureStarted_);
  Move({Phase::kRecording}, Phase::kStandby);
}

void RecordingCycle::RequestStop() { Move({Phase::kRecording}, Phase::kStopPending); }

void RecordingCycle::CancelStop() { Move({Phase::kStopPending}, Phase::kRecording); }

void RecordingCycle::BeginEnding() {
  Move({Phase::kStartPending, Phase::kRecording, Phase::kStopPending}, Phase::kEnding);
}

void RecordingCycle::Ended() {
  // captureStarted_ is cleared only here, so it stays true through the whole ending while
  // EndRecording writes the log row.
  if (Move({Phase::kEnding, Phase::kEndingOff},
           phase_ == Phase::kEnding ? Phase::kStandby : Phase::kOff))
    captureStarted_ = false;
}

void RecordingCycle::WaitForCalm() { Move({Phase::kStandby}, Phase::kAwaitCalm); }

void RecordingCycle::CalmReturned() { Move({Phase::kAwaitCalm}, Phase::kStandby); }

void RecordingCycle::BeginMail() {
  const bool idle = phase_ == Phase::kStandby || phase_ == Phase::kAwaitCalm;
  assert(idle && "a mail goes out only between recordings");
  if (idle) mailing_ = true;
}

void RecordingCycle::StartAfterRepair() {
  assert(repairing_);
  if (repairing_) startAfterRepair_ = true;
}

// Clears the hold even when none was set, and returns startAfterRepair_ only once, reset for the
// next repair.
bool RecordingCycle::RepairsDone() {
  repairing_ = false;
  return std::exchange(startAfterRepair_, false);
}

void RecordingCycle::ArrangeForTesting(Phase idle, bool mailing) {
  const bool allowed =
      !Recording() && !Ending() &&
      (idle == Phase::kOff || idle == Phase::kStandby || idle == Phase::kAwaitCalm);
  assert(allowed && "only an idle cycle is arranged, and only as another idle phase");
  if (!allowed) return;
  phase_ = idle;
  mailing_ = mailing;
}

}  // namespace orvantix
