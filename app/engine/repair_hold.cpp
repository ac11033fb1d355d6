/*
 * Holds the watch during repairs and keeps a journal note for each recording while its file is
 * written. RepairsDone puts back the message that RepairStarted saved, and starts the watch if
 * /START came meanwhile. The capture start notes the recording, the end clears it after logging,
 * and journaledFile_ links the two.
 */
#include <utility>

#include "app/engine/engine.h"
#include "app/engine/menu_names.h"
#include "app/engine/state_words.h"

namespace orvantix {

void Engine::RepairStarted() {
  cycle_.RepairStarted();
  // A message of start-up ("Remote control unavailable") comes back after.
  const std::string shown = panels_[kPanelMessage - 1];
  // Skipping the repair text keeps a second RepairStarted from saving it over the earlier message.
  if (shown != panel_text::kRepairingRecording) panelBeforeRepair_ = shown;
  Show(kPanelMessage, panel_text::kRepairingRecording);
  Tell({WatchEventKind::kRepairStarted});
}

void Engine::RepairsDone() {
  if (!cycle_.Repairing()) return;
  const bool startAsked = cycle_.RepairsDone();
  // The std::exchange empties panelBeforeRepair_, so a later repair restores no stale text.
  if (panels_[kPanelMessage - 1] == panel_text::kRepairingRecording)
    Show(kPanelMessage, std::exchange(panelBeforeRepair_, {}));
  if (startAsked && !cycle_.Armed() && cameraReady_) StartStop();
  Tell({WatchEventKind::kRepairDone});
}

void Engine::NoteRecordingInJournal() {
  // After a skipped or failed write this stays empty, so ClearRecordingFromJournal does nothing.
  journaledFile_.clear();
  if (!recordingJournal_) return;
  UnfinishedRecording recording;
  recording.file = kelvra_.CaptureFile();
  recording.startText = state_.RecordStartText;
  recording.startTime = clock_.WallNow();
  recording.camera = CameraCaption().value_or("");
  recording.threshold = state_.Threshold;
  const std::string failure = recordingJournal_->RecordingStarting(recording);
  if (!failure.empty()) {
    // The recording goes on; only its repair after a crash would be lost.
    Note("recording journal not written: " + failure);
    return;
  }
  journaledFile_ = recording.file;
}

void Engine::ClearRecordingFromJournal() {
  if (!recordingJournal_ || journaledFile_.empty()) return;
  const std::string failure = recordingJournal_->RecordingLogged(journaledFile_);
  if (!failure.empty()) Note("recording journal not written: " + failure);
  journaledFile_.clear();
}

}  // namespace orvantix
