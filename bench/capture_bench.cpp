// Capture figures with the virtual camera:
//   FrameDelivery  frames delivered per second and process CPU time per
//                  frame, scene at 640x480 and 1280x720, 25 fps, empty handler;
//   Capture60s     a 60 s capture at 25 fps while the handler compresses each
//                  frame with zlib at level 9 as the program does; the AVI must
//                  hold at least 1,490 frames and last 60 s within 1 %;
//   TakenFramesConverted
//                  a camera sending 1280x720 JPEG or YUY2 at 25 fps while the
//                  UI thread takes every frame or 8 a second (a busy measure):
//                  CPU of the preview's decoding and converting thread.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/cpu_time.h"
#include "bench/event_loop.h"
#include "bench/virtual_scene.h"
#include "platform/capture/capture_widget.h"
#include "platform/capture/environment.h"
#include "platform/capture/preview_pipeline.h"

namespace {

using orvanta::bench::NamedThreadsCpuSeconds;
using orvanta::bench::ProcessCpuSeconds;
using orvanta::bench::RunFor;

using platform::capture::CaptureEvents;
using platform::capture::CaptureWidget;
using platform::capture::FrameHeader;

// Counts every frame from either callback into frames, and the streamed ones also into
// streamFrames; with compress set it also does the per-frame work.
class CountingSink : public CaptureEvents {
 public:
  void FrameCallback(const FrameHeader& header) override { Handle(header); }
  void StreamCallback(const FrameHeader& header) override {
    ++streamFrames;
    Handle(header);
  }
  void StatusCallback(int, const std::string&) override {}

  // Set only after the scene opens and only by the capture test, so the delivery test keeps an
  // empty handler.
  bool compress = false;
  std::int64_t frames = 0;
  std::int64_t streamFrames = 0;

 private:
  void Handle(const FrameHeader& header) {
    ++frames;
    if (!compress) return;
    // What the program does with every measured frame.
    QCoreApplication::processEvents();
    source_.assign(header.lpData, header.lpData + header.dwBytesUsed);
    // Room of 110 % plus 12 bytes, e.g. 100,000 bytes get 110,012; compress2 shrinks size to the
    // compressed length.
    uLongf size = static_cast<uLongf>(header.dwBytesUsed * 1.1 + 12);
    target_.resize(size);
    compress2(target_.data(), &size, source_.data(), source_.size(), 9);
  }
  std::vector<std::uint8_t> source_;
  std::vector<std::uint8_t> target_;
};

// What an AVI file's own headers and index say.
struct AviFacts {
  std::uint32_t microSecPerFrame = 0;
  std::uint32_t totalFrames = 0;
  std::uint32_t videoRate = 0, videoScale = 0, videoLength = 0;
  std::uint32_t indexVideoFrames = 0;
  bool hasIndex = false;
};

// The top byte is widened before the 24-bit shift so a value of 128 or more does not overflow int;
// e.g. bytes 40 9C 00 00 give 40000.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Walks RIFF chunks, each an id, a 32-bit length and a body, descending into RIFF and LIST
// containers past their 4-byte type; the movi list holding the frame data is skipped, so only
// headers and the index are read.
void WalkAvi(const std::uint8_t* p, std::size_t size, AviFacts& facts) {
  std::size_t at = 0;
  while (at + 8 <= size) {
    const std::string id(reinterpret_cast<const char*>(p + at), 4);
    const std::uint32_t length = Le32(p + at + 4);
    const std::uint8_t* body = p + at + 8;
    // A chunk reaching past the buffer ends the walk at this level.
    if (at + 8 + length > size) break;
    if (id == "RIFF" || id == "LIST") {
      const std::string type(reinterpret_cast<const char*>(body), 4);
      if (type != "movi") WalkAvi(body + 4, length - 4, facts);
    } else if (id == "avih" && length >= 24) {
      facts.microSecPerFrame = Le32(body);
      // avih: microseconds per frame at offset 0, total frames at offset 16.
      facts.totalFrames = Le32(body + 16);
    } else if (id == "strh" && length >= 36 && std::memcmp(body, "vids", 4) == 0) {
      facts.videoScale = Le32(body + 20);
      facts.videoRate = Le32(body + 24);
      // Video stream header: scale at 20, rate at 24, length at 32; other stream types are
      // ignored.
      facts.videoLength = Le32(body + 32);
    } else if (id == "idx1") {
      facts.hasIndex = true;
      // Index entries are 16 bytes each; a trailing partial entry is not counted.
      for (std::uint32_t entry = 0; entry + 16 <= length; entry += 16) {
        // Video chunks are "00dc" or "00db"; sound is "01wb".
        if (std::memcmp(body + entry, "00d", 3) == 0) ++facts.indexVideoFrames;
      }
    }
    // Chunks are padded to an even size, so a 5-byte body advances 14 bytes.
    at += 8 + length + (length & 1);
  }
}

// An unreadable file gives an empty buffer and all-zero facts, which fail the capture check.
AviFacts ReadAvi(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  AviFacts facts;
  WalkAvi(data.data(), data.size(), facts);
  return facts;
}

void FrameDelivery(benchmark::State& state) {
  // Args {640, 480} become "640x480".
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  CountingSink sink;
  auto widget = orvanta::bench::OpenScene(size, sink);
  if (!widget) {
    state.SkipWithError("no virtual camera");
    return;
  }
  RunFor(std::chrono::milliseconds(1000));  // warm up
  // One iteration of 10 s; counters are per second of wall time, e.g. 250 new frames give 25
  // frames_per_s.
  for (auto _ : state) {
    const std::int64_t frames = sink.frames;
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunFor(std::chrono::milliseconds(10000));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double delivered = static_cast<double>(sink.frames - frames);
    state.counters["frames_per_s"] = delivered / wall;
    // CPU is that of the whole process, not only the camera thread.
    state.counters["cpu_ms_per_frame"] = (ProcessCpuSeconds() - cpu) * 1000.0 / delivered;
    state.counters["cpu_percent"] = (ProcessCpuSeconds() - cpu) * 100.0 / wall;
  }
}
BENCHMARK(FrameDelivery)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Capture60s(benchmark::State& state) {
  CountingSink sink;
  auto widget = orvanta::bench::OpenScene("640x480", sink);
  if (!widget) {
    state.SkipWithError("no virtual camera");
    return;
  }
  sink.compress = true;
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath("capture.avi").toStdString();
  RunFor(std::chrono::milliseconds(1000));
  for (auto _ : state) {
    widget->SetCaptureFile(path);
    const auto start = std::chrono::steady_clock::now();
    widget->StartCapture();
    RunFor(std::chrono::milliseconds(60000));
    widget->StopCapture();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const AviFacts avi = ReadAvi(path);
    // E.g. 1500 frames at 40,000 µs each give 60 s.
    const double headerSeconds = avi.totalFrames * (avi.microSecPerFrame / 1e6);
    const double streamSeconds =
        avi.videoRate ? static_cast<double>(avi.videoLength) * avi.videoScale / avi.videoRate : 0;
    state.counters["frames"] = avi.totalFrames;
    state.counters["index_frames"] = avi.indexVideoFrames;
    state.counters["duration_s"] = streamSeconds;
    state.counters["avih_duration_s"] = headerSeconds;
    state.counters["wall_s"] = wall;
    state.counters["stream_events"] = static_cast<double>(sink.streamFrames);
    // 1490 allows ten frames fewer than the 1500 of 60 s at 25 fps; 0.6 s is 1 % of 60 s, and
    // every header frame must be indexed as video.
    if (avi.totalFrames < 1490 || !avi.hasIndex || avi.indexVideoFrames != avi.totalFrames ||
        std::abs(streamSeconds - 60.0) > 0.6 || std::abs(headerSeconds - 60.0) > 0.6) {
      const std::string message =
          "capture incomplete or uneven: " + std::to_string(avi.totalFrames) + " frames, " +
          std::to_string(avi.indexVideoFrames) + " indexed, " + std::to_string(streamSeconds) +
          " s";
      state.SkipWithError(message.c_str());
    }
  }
}
BENCHMARK(Capture60s)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void TakenFramesConverted(benchmark::State& state) {
  const bool jpeg = state.range(0) != 0;
  const int takenPerSecond = static_cast<int>(state.range(1));
  // GStreamer is initialised only if not yet initialised, so repeated runs share it.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  // A live 25 fps test ball at 1280x720, either raw YUY2 or I420 encoded to JPEG, so the preview
  // has JPEG to decode or YUY2 to convert.
  const std::string description =
      std::string("videotestsrc is-live=true pattern=ball ! capsfilter caps=\"video/x-raw,") +
      (jpeg ? "format=I420" : "format=YUY2") + ",width=1280,height=720,framerate=25/1\"" +
      (jpeg ? " ! jpegenc" : "");
  platform::capture::SourceParts source;
  source.bin = gst_parse_bin_from_description(description.c_str(), TRUE, nullptr);
  source.jpeg = jpeg;
  platform::capture::PreviewPipeline pipeline(source, 25, {}, {});
  pipeline.Start(std::chrono::seconds(5));
  // Pulls samples for the given time and returns how many it took.
  auto takeFor = [&](std::chrono::milliseconds duration) {
    std::int64_t taken = 0;
    const auto end = std::chrono::steady_clock::now() + duration;
    // 40 ms for 25 per second, 125 ms for 8.
    const auto interval = std::chrono::milliseconds(1000 / takenPerSecond);
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      if (platform::capture::SamplePtr sample = pipeline.TryPullSample()) {
        ++taken;
        // Busy with the frame until the next one is due, as a measure is.
        next += interval;
        // Pauses until the next due time and only then requests a frame; if a pull came late, next
        // already lies in the past and the wait returns at once.
        std::this_thread::sleep_until(next);
        pipeline.RequestFrame();
      } else {
        // No sample yet: poll again after 1 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return taken;
  };
  // One second of taking before the measure.
  takeFor(std::chrono::milliseconds(1000));
  for (auto _ : state) {
    // Only the threads named preview-queue are timed.
    const double cpu = NamedThreadsCpuSeconds("preview-queue");
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t taken = takeFor(std::chrono::milliseconds(10000));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = NamedThreadsCpuSeconds("preview-queue") - cpu;
    state.counters["taken_per_s"] = static_cast<double>(taken) / wall;
    state.counters["convert_cpu_s_per_s"] = used / wall;
    // E.g. 0.5 s of thread CPU over 80 frames gives 6.25 ms per taken frame.
    state.counters["convert_ms_per_taken"] = used * 1000.0 / static_cast<double>(taken);
  }
}
// {JPEG camera, frames taken per second}
BENCHMARK(TakenFramesConverted)
    ->Args({1, 25})
    ->Args({1, 8})
    ->Args({0, 25})
    ->Args({0, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
