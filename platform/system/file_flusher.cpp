/*
 * Runs one thread that sleeps for the interval, calls fdatasync on the file opened read-only in
 * the constructor, and records the count and the error under the mutex. It repeats until the
 * destructor sets stop_ and wakes it.
 */
#include "platform/system/file_flusher.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

namespace platform::system {

FileFlusher::FileFlusher(const std::filesystem::path& file, std::chrono::milliseconds interval)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), interval_(interval) {
  if (!fd_.IsOpen()) {
    openError_ = std::error_code(errno, std::generic_category());
    return;
  }
  // The thread is started only after the open succeeded, and the destructor's joinable check
  // covers the case with no thread.
  thread_ = std::thread([this] { Run(); });
}

FileFlusher::~FileFlusher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t FileFlusher::Flushes() const {
  std::lock_guard lock(mutex_);
  return flushes_;
}

std::error_code FileFlusher::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void FileFlusher::SetFlushObserver(std::function<void(std::chrono::nanoseconds)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void FileFlusher::Run() {
  // Named, so its share of the process's time can be told apart.
  pthread_setname_np(pthread_self(), kThreadName);
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, interval_, [this] { return stop_; })) {
    // Unlocked during the flush, so the getters and the destructor do not wait on the disk.
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    const int result = ::fdatasync(fd_.Get());
    const std::error_code error =
        result == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
    const auto took = std::chrono::steady_clock::now() - start;
    lock.lock();
    ++flushes_;
    lastError_ = error;
    // Runs with the mutex held, so the observer must not call Flushes, LastError or
    // SetFlushObserver.
    if (observer_) observer_(took);
  }
}

}  // namespace platform::system
