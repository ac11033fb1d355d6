/*
 * Runs the start-up repairs one at a time. Begin reads this owner's journal entries, drops and
 * clears those whose file is gone, queues the rest and starts the first. StartNext runs one repair
 * on `worker_`, which stores its result under `mutex_` and posts Pull to `context_`. Pull joins
 * the worker, takes the front entry and hands it to Conclude, which writes the log rows and clears
 * the entry. StartNext then moves on until the queue is empty and the engine is told the repairs
 * are done.
 */
#include "app/recovery/recording_recovery.h"

#include <QMetaObject>
#include <filesystem>
#include <system_error>

#include "app/engine/text_format.h"

namespace orvantix::recovery {

namespace {

namespace fs = std::filesystem;

// Example: 2 s and 345.678 ms is cut to 2345 ms, and 2.345 is passed to ShortestDecimal.
std::string Seconds(std::chrono::nanoseconds duration) {
  return ShortestDecimal(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() /
                         1000.0);
}

}  // namespace

RecordingRecovery::RecordingRecovery(JournalFile& journal, ActivityLogSink& log, Engine& engine,
                                     Repair repair)
    : journal_(journal), log_(log), engine_(engine), repair_(std::move(repair)) {}

RecordingRecovery::~RecordingRecovery() {
  // `cancel_` stops a running repair and the join waits for it. `context_` goes next, so a Pull
  // the worker has already posted is dropped rather than run on this object.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  context_.reset();
}

bool RecordingRecovery::Begin() {
  const JournalContents contents = journal_.Read();
  for (const std::string& problem : contents.problems)
    engine_.Report("recording journal " + problem);
  for (const JournalEntry& entry : contents.entries) {
    std::error_code ec;
    if (fs::exists(entry.recording.file, ec)) {
      pending_.push_back(entry);
      continue;
    }
    // An entry whose file is gone is reported and removed from the journal, so it is not tried
    // again.
    engine_.Report("unfinished recording " + entry.recording.file +
                   " no longer exists; its journal entry is dropped");
    const std::string failure = journal_.RecordingLogged(entry.recording.file);
    if (!failure.empty()) engine_.Report("recording journal not written: " + failure);
  }
  // With nothing to repair, RepairStarted is never called and the watch is not held.
  if (pending_.empty()) return false;
  running_ = true;
  StartNext();
  return true;
}

void RecordingRecovery::StartNext() {
  if (pending_.empty()) {
    running_ = false;
    engine_.Report("repair of unfinished recordings done");
    engine_.RepairsDone();
    return;
  }
  // The front entry stays queued until Pull takes it; the worker gets its own copy of the path.
  const fs::path file = pending_.front().recording.file;
  engine_.Report("repairing recording " + file.string() +
                 " (left unfinished by an unexpected stop)");
  engine_.RepairStarted();
  // The previous worker was joined in Pull before this assignment, because assigning over a
  // joinable std::thread terminates the program.
  worker_ = std::thread([this, file] {
    RepairResult result = repair_(file, cancel_);
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
    }
    // Because the call is queued on `context_`, Pull runs on the thread that owns `context_`.
    QMetaObject::invokeMethod(
        context_.get(), [this] { Pull(); }, Qt::QueuedConnection);
  });
}

void RecordingRecovery::Pull() {
  std::optional<RepairResult> result;
  {
    std::lock_guard lock(mutex_);
    result = std::exchange(result_, std::nullopt);
  }
  // A Pull that finds no result does nothing.
  if (!result) return;
  if (worker_.joinable()) worker_.join();
  const JournalEntry entry = pending_.front();
  pending_.pop_front();
  Conclude(entry, *result);
  StartNext();
}

void RecordingRecovery::Conclude(const JournalEntry& entry, const RepairResult& result) {
  const UnfinishedRecording& r = entry.recording;
  const std::string name = fs::path(r.file).filename().string();
  // A row that cannot be written is reported and does not stop the rest.
  auto row = [&](const std::string& first, const std::string& second, const std::string& path) {
    const std::string failure = log_.AddLogEntry(first, second, path, r.camera, r.threshold);
    if (!failure.empty()) engine_.Report("activity log row not written: " + failure);
  };
  switch (result.outcome) {
    case RepairOutcome::kRepaired: {
      // Example: a start of 10:00:00 and a duration of 90.5 s give an end of 10:01:30.5.
      const auto end =
          r.startTime +
          std::chrono::duration_cast<std::chrono::system_clock::duration>(result.duration);
      log_.CreateFromTemplateIfMissing();
      row(r.startText, DateTimeText(end), r.file);
      // The empty path makes the message row span the columns, with no Play link.
      row(engine_.NowText(), kRecoveredRow + name, "");
      engine_.Report("recording repaired: " + r.file + " (" + std::to_string(result.frames) +
                     " frames, " + Seconds(result.duration) + " s)");
      break;
    }
    case RepairOutcome::kNoFrames:
      log_.CreateFromTemplateIfMissing();
      row(engine_.NowText(), kNotRecoveredRow + name, "");
      engine_.Report("recording not repaired: " + r.file + ": " + result.error +
                     "; the file is left as it is");
      break;
    case RepairOutcome::kFailed:
      // Kept in the journal: a full disk, say, may have room next time.
      engine_.Report("recording not repaired: " + r.file + ": " + result.error +
                     "; it is tried again at the next start");
      return;
    // The entry stays in the journal, so the next start repeats the repair.
    case RepairOutcome::kCancelled:
      return;
  }
  // The entry is removed only after its rows are written or reported as failed.
  const std::string failure = journal_.RecordingLogged(r.file);
  if (!failure.empty()) engine_.Report("recording journal not written: " + failure);
}

}  // namespace orvantix::recovery
