// Small AVI files for the repair tests, written by GStreamer's own muxer,
// and an independent reading of what a file holds.
#pragma once

#include <cstdint>
#include <filesystem>

namespace orvantix::recovery::tests {

// An AVI as a writer leaves it when it is killed: headers and frames, no
// frame count and no index. 160x120 MJPEG at 25 fps; sound when asked.
void WriteUnfinishedAvi(const std::filesystem::path& path, int frames, bool sound);
// The same, finished by the muxer.
void WriteCompleteAvi(const std::filesystem::path& path, int frames);

struct AviFacts {
  std::uint32_t headerFrames = 0;  // the main header's frame count
  std::uint32_t indexFrames = 0;   // video entries of the index
  bool hasIndex = false;
  std::uint32_t streams = 0;
  std::uint32_t movieFrames = 0;  // whole video chunks after "movi"
  std::uint32_t soundChunks = 0;  // whole sound chunks after "movi"
};
AviFacts ReadAvi(const std::filesystem::path& path);

}  // namespace orvantix::recovery::tests
