// The measure of a frame: the length of its zlib form at level 9, exactly
// as one compress2 call into a buffer of n * 1.1 + 12 bytes gives it, 0 when
// that would fail. One deflate stream serves every frame, reset in between,
// and the compressed bytes are counted, not kept. Not thread-safe: one per
// thread.
#pragma once

#include <cstdint>
#include <memory>

namespace orvantix {

class FrameCompressor {
 public:
  FrameCompressor();
  ~FrameCompressor();
  FrameCompressor(const FrameCompressor&) = delete;
  FrameCompressor& operator=(const FrameCompressor&) = delete;

  // n bytes from data (data may be null when n is 0).
  std::int32_t CompressedSize(const std::uint8_t* data, std::uint32_t n);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace orvantix
