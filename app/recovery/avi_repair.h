// Makes an AVI whole that its writer never finished (no frame count in the
// header, no index): GStreamer's AVI demuxer reads such a file by scanning
// its chunks, and the same AVI muxer that wrote it writes it anew, with
// every stream, into a temporary file beside it. Only when that copy is
// complete and on disk does it replace the original, by rename, so the
// original survives any stop before that.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvantix::recovery {

enum class RepairOutcome {
  kRepaired,   // the file is complete now
  kNoFrames,   // not one frame could be read; the file is as it was
  kFailed,     // the copy could not be made; the file is as it was
  kCancelled,  // stopped on request; the file is as it was
};

struct RepairResult {
  RepairOutcome outcome = RepairOutcome::kFailed;
  std::uint64_t frames = 0;             // video frames in the repaired file
  std::chrono::nanoseconds duration{};  // the end of its last video frame
  std::string error;                    // why, unless repaired
};

// The temporary file of a repair of `file`; one left by a repair that was
// killed is removed by the next one.
std::filesystem::path RepairTemporaryFile(const std::filesystem::path& file);

// Blocks until done; `cancel` stops it within a fraction of a second.
RepairResult RepairAvi(const std::filesystem::path& file, const std::atomic<bool>& cancel);

}  // namespace orvantix::recovery
