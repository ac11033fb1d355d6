// Flushes one file's data to disk at a fixed interval, on a thread of its
// own, for as long as it lives. Another process or thread may be writing
// the file meanwhile: on Linux fdatasync on any descriptor of a file writes
// back that file's data, so a power cut loses at most one interval.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/system/unique_fd.h"

namespace platform::system {

class FileFlusher {
 public:
  static constexpr std::chrono::seconds kDefaultInterval{5};
  static constexpr const char* kThreadName = "orvanta-flush";

  // A file that cannot be opened is never flushed; OpenError() says why.
  explicit FileFlusher(const std::filesystem::path& file,
                       std::chrono::milliseconds interval = kDefaultInterval);
  // Stops; a flush under way is waited for, no further one is started.
  ~FileFlusher();
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;

  std::error_code OpenError() const { return openError_; }
  // Flushes done so far and the last one's failure (empty when it went).
  std::uint64_t Flushes() const;
  std::error_code LastError() const;

  // What each flush costs, for the benchmark: called after every flush
  // with its duration, on the flusher's thread.
  void SetFlushObserver(std::function<void(std::chrono::nanoseconds)> observer);

 private:
  void Run();

  UniqueFd fd_;
  std::error_code openError_;
  std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::uint64_t flushes_ = 0;
  std::error_code lastError_;
  std::function<void(std::chrono::nanoseconds)> observer_;
  std::thread thread_;  // last: starts after everything it reads
};

}  // namespace platform::system
