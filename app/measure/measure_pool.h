// The frame measure on worker threads: the UI thread copies each frame into
// a free buffer; an idle worker compresses it straight from there with its
// own deflate stream and hands the length back. Results leave in the order
// the frames were taken by workers, which is the order they came in. When
// every worker is busy one frame waits, and a newer frame replaces it.
//
// Workers touch nothing but their buffer, their stream and the pool's
// queue; the buffers are allocated once (again only for a larger frame).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/engine/frame_measure.h"

namespace orvantix::measure {

class MeasurePool final : public FrameMeasure {
 public:
  // Runs on a worker with a frame's tag just before that frame is
  // compressed: a test holds one frame back there so that a later one
  // finishes first.
  using CompressGate = std::function<void(std::uint64_t tag)>;

  // handBack must outlive the pool: a worker may call it until the pool ends.
  // Starts fewer workers when the system gives fewer threads; throws
  // std::runtime_error when it gives none.
  MeasurePool(int workers, MeasureHandBack& handBack, CompressGate gate = {});
  ~MeasurePool() override;  // waits for the frames being compressed
  MeasurePool(const MeasurePool&) = delete;
  MeasurePool& operator=(const MeasurePool&) = delete;

  void Submit(const std::uint8_t* data, std::uint32_t n, std::uint64_t tag) override;
  bool TakeResult(Result& result) override;

  int Workers() const { return static_cast<int>(threads_.size()); }
  // Frames replaced by a newer one while they waited for a worker.
  std::uint64_t FramesReplaced() const;

 private:
  struct Frame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t n = 0;
    std::uint64_t tag = 0;
  };
  struct Pending {
    std::uint64_t tag = 0;
    std::int32_t size = 0;
    bool done = false;
  };
  // Results compressed but not yet taken by the UI thread; a worker waits
  // rather than run further ahead.
  static constexpr std::uint64_t kMaxPending = 64;

  void Work();

  MeasureHandBack& handBack_;
  const CompressGate gate_;
  mutable std::mutex mutex_;
  std::condition_variable frameWaiting_;
  bool stopping_ = false;
  // workers + 2: one per worker, one waiting, one being filled.
  std::vector<Frame> frames_;
  std::vector<int> freeFrames_;
  int waiting_ = -1;
  std::array<Pending, kMaxPending> pending_{};
  std::uint64_t nextSequence_ = 0;  // given to the next frame a worker takes
  std::uint64_t nextResult_ = 0;    // the next one the UI thread takes
  bool handBackDue_ = false;        // a hand-back is on its way
  std::uint64_t replaced_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace orvantix::measure
