/*
 * Checks that FrameCompressor::CompressedSize reports the same byte count as a single zlib
 * compress2 call at level 9 on the same bytes. One compressor is reused across all inputs: scene
 * frames of several sizes in a mixed order, then edge inputs (empty, one byte, three megabytes of
 * zeros, random noise, a short run). Matching on every call shows that no state left by an earlier
 * frame changes a later result.
 */
#include "app/engine/frame_compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/capture/scene_renderer.h"

namespace orvantix {
namespace {

// What one compress2 call at level 9 gives, into n * 1.1 + 12 bytes.
std::int32_t Compress2Size(const std::vector<std::uint8_t>& frame) {
  // The room is floor(n * 1.1) + 12 bytes; for the 200,000-byte noise that is 220,012. This is
  // enough for incompressible data, so compress2 does not run out of space.
  std::vector<Bytef> out(static_cast<std::size_t>(std::floor(frame.size() * 1.1)) + 12);
  uLongf length = out.size();
  // A failure returns 0, which the ASSERT_GT in the scene test turns into a stopped case instead
  // of a false match.
  if (compress2(out.data(), &length, frame.data(), frame.size(), 9) != Z_OK) return 0;
  return static_cast<std::int32_t>(length);
}

std::int32_t Measure(FrameCompressor& compressor, const std::vector<std::uint8_t>& frame) {
  return compressor.CompressedSize(frame.data(), static_cast<std::uint32_t>(frame.size()));
}

TEST(FrameCompressorTest, OneStreamMeasuresSceneFramesAsCompress2Does) {
  struct Shot {
    int width;
    int height;
    std::uint64_t atMs;  // the scene is calm for 1 s, then the visitor walks for 1 s
  };
  const Shot shots[] = {
      {320, 240, 0},    {320, 240, 1300}, {640, 480, 200},   {160, 120, 1500},
      {640, 480, 1600}, {320, 240, 40},   {1280, 720, 1700},
  };
  platform::capture::SceneRenderer scene(1, 1);
  FrameCompressor compressor;  // reset between frames of every size
  for (const Shot& shot : shots) {
    SCOPED_TRACE(std::to_string(shot.width) + "x" + std::to_string(shot.height) + " at " +
                 std::to_string(shot.atMs) + " ms");
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(shot.width) * shot.height * 3);
    // The shot time is in milliseconds and the renderer takes nanoseconds, so 1300 ms is passed as
    // 1,300,000,000.
    scene.Render(frame.data(), shot.width, shot.height, shot.width * 3, shot.atMs * 1'000'000);
    const std::int32_t expected = Compress2Size(frame);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(Measure(compressor, frame), expected);
  }
}

TEST(FrameCompressorTest, MeasuresTheEdgesAsCompress2Does) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(200'000);  // compresses to more than it is
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  const std::vector<std::vector<std::uint8_t>> frames = {
      {}, {42}, std::vector<std::uint8_t>(3'000'000, 0), noise, {1, 2, 3},
  };
  FrameCompressor compressor;
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.size());
    EXPECT_EQ(Measure(compressor, frame), Compress2Size(frame));
  }
  // Shows that the measure is not capped at the input size: zlib's stored blocks make random data
  // grow.
  EXPECT_GT(Measure(compressor, noise), static_cast<std::int32_t>(noise.size()));
  // A null pointer with zero length must measure the same as an empty vector.
  EXPECT_EQ(compressor.CompressedSize(nullptr, 0), Compress2Size({}));
}

}  // namespace
}  // namespace orvantix
