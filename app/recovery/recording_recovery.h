// Repairs, at start-up, the recordings that the journal says an abnormal
// end left unfinished, one after the other on a worker thread, and holds
// the watch off meanwhile (Engine::RepairStarted / RepairsDone). Results
// come back to the UI thread as a queued call, like the capture's frames:
// the worker only posts, the UI thread pulls, and a result that arrives
// after the recovery has ended is dropped with it.
//
// For each repaired file the log gets its recording row (start text from
// the journal, end = start + the frames' duration) and a message row; then
// the journal entry goes. A stop in between repeats the repair at the next
// start; the original is never lost (RepairAvi).
#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/engine/activity_log_sink.h"
#include "app/engine/engine.h"
#include "app/recovery/avi_repair.h"
#include "app/recovery/journal_file.h"

namespace orvantix::recovery {

inline constexpr const char* kRecoveredRow = "Recording recovered after an unexpected stop: ";
inline constexpr const char* kNotRecoveredRow =
    "Recording not recovered after an unexpected stop, no frame could be read: ";

class RecordingRecovery {
 public:
  using Repair =
      std::function<RepairResult(const std::filesystem::path&, const std::atomic<bool>& cancel)>;

  // What it does reaches the operator through the engine's listeners.
  RecordingRecovery(JournalFile& journal, ActivityLogSink& log, Engine& engine,
                    Repair repair = &RepairAvi);
  // Stops a repair under way; its file stays as it was, its entry too.
  ~RecordingRecovery();
  RecordingRecovery(const RecordingRecovery&) = delete;
  RecordingRecovery& operator=(const RecordingRecovery&) = delete;

  // Reads the journal and starts the first repair. Returns quickly; true
  // when the watch is held until the repairs are done.
  bool Begin();
  bool Running() const { return running_; }

 private:
  void StartNext();
  void Pull();
  void Conclude(const JournalEntry& entry, const RepairResult& result);

  JournalFile& journal_;
  ActivityLogSink& log_;
  Engine& engine_;
  Repair repair_;
  std::deque<JournalEntry> pending_;
  bool running_ = false;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::optional<RepairResult> result_;  // handed over by the worker
  std::thread worker_;
  // Receives the worker's queued calls; ends first, dropping those pending.
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace orvantix::recovery
