// What flushing the capture file costs while the virtual scene is recorded
// at 25 fps (640x480 and 1280x720) for 60 s:
//   cpu_ms_per_flush   CPU time of the flushing threads per flush
//   wall_ms_per_flush  time one fdatasync takes on this machine (mean, max),
//                      measured by a second flusher 2.5 s out of step with
//                      the capture's own, so each covers about 2.5 s of frames
//   cpu_percent        the whole process, flushing included
//   mb_per_s           what the capture writes
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/cpu_time.h"
#include "bench/event_loop.h"
#include "bench/virtual_scene.h"
#include "platform/capture/capture_widget.h"
#include "platform/system/file_flusher.h"

namespace {

using orvanta::bench::NamedThreadsCpuSeconds;
using orvanta::bench::ProcessCpuSeconds;
using orvanta::bench::RunFor;

using platform::capture::CaptureEvents;
using platform::capture::FrameHeader;
using platform::system::FileFlusher;

class NullSink : public CaptureEvents {
 public:
  void FrameCallback(const FrameHeader&) override {}
  void StreamCallback(const FrameHeader&) override {}
  void StatusCallback(int, const std::string&) override {}
};

void FlushWhileCapturing(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  NullSink sink;
  auto widget = orvanta::bench::OpenScene(size, sink);
  if (!widget) {
    state.SkipWithError("no virtual camera");
    return;
  }
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath("capture.avi").toStdString();
  RunFor(std::chrono::milliseconds(1000));
  constexpr auto kCapture = std::chrono::seconds(60);
  for (auto _ : state) {
    std::mutex mutex;
    std::vector<double> wallMs;
    widget->SetCaptureFile(path);
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    widget->StartCapture();
    RunFor(std::chrono::milliseconds(2500));
    double flushCpu = 0;
    std::uint64_t probeFlushes = 0;
    {
      FileFlusher probe(path);
      probe.SetFlushObserver([&](std::chrono::nanoseconds took) {
        std::lock_guard lock(mutex);
        wallMs.push_back(std::chrono::duration<double, std::milli>(took).count());
      });
      RunFor(kCapture - std::chrono::milliseconds(2500));
      // Both flushers still run: the capture's and the probe.
      flushCpu = NamedThreadsCpuSeconds(FileFlusher::kThreadName);
      probeFlushes = probe.Flushes();
    }
    widget->StopCapture();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double captureFlushes = static_cast<double>(kCapture / FileFlusher::kDefaultInterval);
    std::lock_guard lock(mutex);
    double total = 0;
    for (const double ms : wallMs) total += ms;
    state.counters["flushes"] = captureFlushes + static_cast<double>(probeFlushes);
    state.counters["cpu_ms_per_flush"] =
        flushCpu * 1000.0 / (captureFlushes + static_cast<double>(probeFlushes));
    state.counters["wall_ms_per_flush"] = wallMs.empty() ? 0 : total / wallMs.size();
    state.counters["wall_ms_max"] =
        wallMs.empty() ? 0 : *std::max_element(wallMs.begin(), wallMs.end());
    state.counters["cpu_percent"] = (ProcessCpuSeconds() - cpuBefore) * 100.0 / wall;
    state.counters["mb_per_s"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6 / wall;
  }
}
BENCHMARK(FlushWhileCapturing)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
