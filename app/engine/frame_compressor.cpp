#include "app/engine/frame_compressor.h"

#include <zlib.h>

#include <array>
#include <cmath>

namespace orvantix {

namespace {
constexpr int kCompressionLevel = 9;
// Output goes through this window only: it stays in the cache, and a
// frame's compressed form is never held in full.
constexpr std::size_t kOutputWindow = 64 * 1024;
}  // namespace

struct FrameCompressor::Stream {
  z_stream z{};
  bool ready = false;
  std::array<Bytef, kOutputWindow> out{};

  Stream() { ready = deflateInit(&z, kCompressionLevel) == Z_OK; }
  ~Stream() {
    if (ready) deflateEnd(&z);
  }
};

FrameCompressor::FrameCompressor() : stream_(std::make_unique<Stream>()) {}

FrameCompressor::~FrameCompressor() = default;

std::int32_t FrameCompressor::CompressedSize(const std::uint8_t* data, std::uint32_t n) {
  // What compress2 is given as room; more output than that is its failure.
  const auto room = static_cast<std::uint64_t>(std::floor(static_cast<double>(n) * 1.1)) + 12;
  Stream& s = *stream_;
  if (!s.ready) {
    s.z = z_stream{};
    s.ready = deflateInit(&s.z, kCompressionLevel) == Z_OK;
    if (!s.ready) return 0;
  } else if (deflateReset(&s.z) != Z_OK) {
    return 0;
  }
  s.z.next_in = const_cast<Bytef*>(data);  // zlib takes no null only when there is input
  s.z.avail_in = n;
  int result = Z_OK;
  do {
    s.z.next_out = s.out.data();
    s.z.avail_out = static_cast<uInt>(s.out.size());
    result = deflate(&s.z, Z_FINISH);
  } while (result == Z_OK && s.z.total_out <= room);
  if (result != Z_STREAM_END || s.z.total_out > room || s.z.total_out > 0x7fffffffu) return 0;
  return static_cast<std::int32_t>(s.z.total_out);
}

}  // namespace orvantix
