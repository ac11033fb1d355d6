// What the engine needs to measure frames away from the UI thread: a
// measure that copies each frame, compresses it on a worker and hands the
// sizes back in the order the frames came, and the way the results reach
// the UI thread.
#pragma once

#include <cstdint>

namespace orvantix {

class FrameMeasure {
 public:
  struct Result {
    std::uint64_t tag = 0;  // as given with the frame
    std::int32_t size = 0;  // FrameCompressor's measure; 0 = not measurable
  };

  virtual ~FrameMeasure() = default;
  // UI thread, during the frame event: copies the n bytes and returns. When
  // every worker is busy, this frame replaces one still waiting for a worker.
  virtual void Submit(const std::uint8_t* data, std::uint32_t n, std::uint64_t tag) = 0;
  // UI thread: the next result in frame order, false while it is not ready.
  virtual bool TakeResult(Result& result) = 0;
};

// Called from a worker thread when the next result in frame order is ready.
// The implementation posts a queued call that runs
// Engine::MeasuredFramesReady on the UI thread, and returns at once. It is
// not called again until the engine has taken every ready result.
class MeasureHandBack {
 public:
  virtual ~MeasureHandBack() = default;
  virtual void ResultsReady() = 0;
};

}  // namespace orvantix
