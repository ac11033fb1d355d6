// What flushing the capture file costs while the virtual scene is recorded
// at 25 fps (640x480 and 1280x720) for 60 s:
//   cpu_ms_per_flush   CPU time of the flushing threads per flush
//   wall_ms_per_flush  time one fdatasync takes on this machine (mean, max),
//                      measured by a second flusher 2.5 s out of step with
//                      the capture's own, so each covers about 2.5 s of frames
//   cpu_percent        the whole process, flushing included
//   mb_per_s           what the capture writes
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/virtual_scene.h"
#include "platform/capture/capture_widget.h"
#include "platform/system/file_flusher.h"

namespace {

using platform::capture::CaptureEvents;
using platform::capture::FrameHeader;
using platform::system::FileFlusher;

class NullSink : public CaptureEvents {
 public:
  void FrameCallback(const FrameHeader&) override {}
  void StreamCallback(const FrameHeader&) override {}
  void StatusCallback(int, const std::string&) override {}
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's threads of that name, to the nanosecond
// (schedstat's first field: time on a CPU).
double ThreadCpuSeconds(const std::string& name) {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    std::getline(comm, threadName);
    if (threadName != name) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    seconds += nanoseconds / 1e9;
  }
  return seconds;
}

void RunFor(std::chrono::milliseconds duration) {
  const QDeadlineTimer deadline(duration.count());
  QTimer wake;
  wake.start(5);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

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
      flushCpu = ThreadCpuSeconds(FileFlusher::kThreadName);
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

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
