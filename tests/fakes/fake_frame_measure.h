// A frame measure that the test drives: frames are kept as handed over, and
// measured (with the real compressor) only when the test completes them, so
// a test chooses what happens between a frame and its result.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "app/engine/frame_compressor.h"
#include "app/engine/frame_measure.h"

namespace orvantix::tests {

class FakeFrameMeasure : public FrameMeasure {
 public:
  struct Frame {
    std::vector<std::uint8_t> bytes;
    std::uint64_t tag = 0;
  };
  std::deque<Frame> waiting;  // handed over, not measured yet

  void Submit(const std::uint8_t* data, std::uint32_t n, std::uint64_t tag) override;
  bool TakeResult(Result& result) override;
  // Measures every waiting frame; their results are ready in frame order.
  void CompleteAll();

 private:
  FrameCompressor compressor_;
  std::deque<Result> ready_;
};

}  // namespace orvantix::tests
