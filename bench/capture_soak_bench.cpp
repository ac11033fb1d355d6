// Memory over many recordings: the virtual scene at 160x120, 25 fps, and
// hundreds of short captures one after another, as a watch makes them over
// days. The resident set after the first 20 recordings and after the last
// must agree within 512 KB; anything a recording leaves behind (its
// elements, pads, bus messages) shows as steady growth.
//
//   capture_soak_bench --benchmark_filter=RecordingSoak/300
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "bench/virtual_scene.h"
#include "platform/capture/capture_widget.h"
#include "platform/capture/environment.h"

namespace {

using platform::capture::CaptureEvents;
using platform::capture::CaptureWidget;
using platform::capture::FrameHeader;

constexpr int kSettleRecordings = 20;
constexpr double kAllowedGrowthKb = 512;

class FrameCounter : public CaptureEvents {
 public:
  void FrameCallback(const FrameHeader&) override { ++frames; }
  void StreamCallback(const FrameHeader&) override { ++streamFrames; }
  void StatusCallback(int, const std::string&) override {}
  std::int64_t frames = 0;
  std::int64_t streamFrames = 0;
};

double ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return 0;
}

void RunUntil(std::int64_t& counter, std::int64_t target, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit.count());
  QTimer wake;
  wake.start(5);
  while (counter < target && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void RecordingSoak(benchmark::State& state) {
  const int recordings = static_cast<int>(state.range(0));
  FrameCounter sink;
  auto widget = orvanta::bench::OpenScene("160x120", sink);
  if (!widget) {
    state.SkipWithError("no virtual camera");
    return;
  }
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath("soak.avi").toStdString();
  RunUntil(sink.frames, 10, std::chrono::seconds(5));
  for (auto _ : state) {
    double settledKb = 0;
    for (int n = 1; n <= recordings; ++n) {
      widget->SetCaptureFile(path);
      widget->StartCapture();
      // A few frames per file, so each one holds a picture as a real one does.
      RunUntil(sink.streamFrames, sink.streamFrames + 3, std::chrono::seconds(2));
      widget->StopCapture();
      if (n == kSettleRecordings) settledKb = ResidentKb();
    }
    // Let the last posted messages run before measuring.
    RunUntil(sink.frames, sink.frames + 5, std::chrono::seconds(2));
    const double lastKb = ResidentKb();
    const double growthKb = lastKb - settledKb;
    state.counters["rss_after_20_kb"] = settledKb;
    state.counters["rss_after_last_kb"] = lastKb;
    state.counters["growth_kb"] = growthKb;
    state.counters["growth_b_per_recording"] = growthKb * 1024.0 / (recordings - kSettleRecordings);
    if (growthKb > kAllowedGrowthKb) {
      const std::string message =
          "memory grows with the recordings: " + std::to_string(static_cast<long>(growthKb)) +
          " KB after " + std::to_string(recordings) + " recordings";
      state.SkipWithError(message.c_str());
    }
  }
}
BENCHMARK(RecordingSoak)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
