/*
 * Measures frame compression on worker threads while the submitting thread only copies bytes and
 * collects lengths. Submit copies a frame into a free slot and makes it the single waiting frame.
 * A worker takes it with the next sequence number, compresses it unlocked and stores the length in
 * a ring of kMaxPending results, which TakeResult hands out in sequence order. The mutex guards
 * the slot lists, the waiting slot, the ring and the counters.
 */
#include "app/measure/measure_pool.h"

#include <pthread.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/engine/frame_compressor.h"

namespace orvantix::measure {

MeasurePool::MeasurePool(int workers, MeasureHandBack& handBack, CompressGate gate)
    : handBack_(handBack), gate_(std::move(gate)) {
  workers = std::max(1, workers);
  // Slots are ready before the threads start, since each worker waits on them at once.
  frames_.resize(static_cast<std::size_t>(workers) + 2);
  freeFrames_.reserve(frames_.size());
  for (int i = 0; i < static_cast<int>(frames_.size()); ++i) freeFrames_.push_back(i);
  threads_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: fewer workers
    }
    pthread_setname_np(threads_.back().native_handle(), "measure-worker");
  }
  // Reached only with no thread started, so no joinable thread is destroyed.
  if (threads_.empty()) throw std::runtime_error("no measure thread could be started");
}

MeasurePool::~MeasurePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  frameWaiting_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void MeasurePool::Submit(const std::uint8_t* data, std::uint32_t n, std::uint64_t tag) {
  int slot = -1;
  {
    std::lock_guard lock(mutex_);
    // Never empty: workers hold one each, one waits, and only this thread fills.
    slot = freeFrames_.back();
    freeFrames_.pop_back();
  }
  Frame& frame = frames_[static_cast<std::size_t>(slot)];
  frame.bytes.assign(data, data + n);
  frame.n = n;
  frame.tag = tag;
  {
    std::lock_guard lock(mutex_);
    // A frame still waiting goes back unmeasured and counts as replaced.
    if (waiting_ >= 0) {
      freeFrames_.push_back(waiting_);
      ++replaced_;
    }
    waiting_ = slot;
  }
  frameWaiting_.notify_one();
}

bool MeasurePool::TakeResult(Result& result) {
  bool workerMayGoOn = false;
  {
    std::lock_guard lock(mutex_);
    const Pending& next = pending_[nextResult_ % kMaxPending];
    if (nextResult_ == nextSequence_ || !next.done) {
      // Clearing the flag lets the worker finishing the next result call ResultsReady again.
      handBackDue_ = false;  // the next one to be ready hands back again
      return false;
    }
    result.tag = next.tag;
    result.size = next.size;
    // With kMaxPending outstanding, say sequences 6 to 69, workers are held back; taking one makes
    // room for one more.
    workerMayGoOn = nextSequence_ - nextResult_ == kMaxPending && waiting_ >= 0;
    ++nextResult_;
  }
  if (workerMayGoOn) frameWaiting_.notify_one();
  return true;
}

std::uint64_t MeasurePool::FramesReplaced() const {
  std::lock_guard lock(mutex_);
  return replaced_;
}

void MeasurePool::Work() {
  FrameCompressor compressor;
  std::unique_lock lock(mutex_);
  for (;;) {
    frameWaiting_.wait(lock, [this] {
      return stopping_ || (waiting_ >= 0 && nextSequence_ - nextResult_ < kMaxPending);
    });
    if (stopping_) return;
    const int slot = std::exchange(waiting_, -1);
    const std::uint64_t sequence = nextSequence_++;
    pending_[sequence % kMaxPending] = Pending{};
    lock.unlock();

    const Frame& frame = frames_[static_cast<std::size_t>(slot)];
    if (gate_) gate_(frame.tag);
    const std::int32_t size = compressor.CompressedSize(frame.bytes.data(), frame.n);

    lock.lock();
    Pending& done = pending_[sequence % kMaxPending];
    done.tag = frame.tag;
    done.size = size;
    done.done = true;
    freeFrames_.push_back(slot);
    if (sequence == nextResult_ && !handBackDue_) {
      handBackDue_ = true;
      // Called unlocked, since a handler calling TakeResult would otherwise deadlock on mutex_.
      lock.unlock();
      handBack_.ResultsReady();
      lock.lock();
    }
  }
}

}  // namespace orvantix::measure
