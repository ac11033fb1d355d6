/*
 * Holds submitted frames as copies in waiting until CompleteAll measures them with the real
 * compressor into a ready queue, which TakeResult drains oldest first, returning false when it is
 * empty.
 */
#include "tests/fakes/fake_frame_measure.h"

namespace orvantix::tests {

void FakeFrameMeasure::Submit(const std::uint8_t* data, std::uint32_t n, std::uint64_t tag) {
  waiting.push_back(Frame{std::vector<std::uint8_t>(data, data + n), tag});
}

bool FakeFrameMeasure::TakeResult(Result& result) {
  if (ready_.empty()) return false;
  result = ready_.front();
  ready_.pop_front();
  return true;
}

void FakeFrameMeasure::CompleteAll() {
  for (const Frame& frame : waiting) {
    const auto n = static_cast<std::uint32_t>(frame.bytes.size());
    ready_.push_back(Result{frame.tag, compressor_.CompressedSize(frame.bytes.data(), n)});
  }
  waiting.clear();
}

}  // namespace orvantix::tests
