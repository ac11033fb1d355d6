// The measure on every core: the virtual scene at 25 fps through the real
// capture control into the real engine (standby, the window a fake), once
// with the default measure threads and once with ORVANTIX_MEASURE_THREADS=1,
// at 640x480 and 1280x720. Each setting runs 10 s after a 2 s warm-up:
//   delivered_fps        frame events per second
//   measured_fps         frames measured per second
//   ui_cpu_pct           the UI thread's CPU share (/proc/self/task/<tid>/stat)
//   process_cpu          process CPU seconds per second
//   cpu_per_frame_x_bare process CPU per measured frame against a bare
//                        compress2 at level 9 of frames of the same run
//                        (goal: at most 1.15)
// Summary, after all four:
//   fps_ratio_1280x720   measured fps, default threads against 1 (goal: at least 1.7)
//   all_measured_640x480 1 when the default threads measured every delivered frame
//   ui_cpu_pct_640x480   the UI thread's share then (goal: under 30)
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "app/measure/measure_pool.h"
#include "app/measure/measure_threads.h"
#include "bench/cpu_time.h"
#include "bench/event_loop.h"
#include "bench/virtual_scene.h"
#include "platform/window/message_pump.h"
#include "tests/fakes/engine_harness.h"

namespace {

using orvanta::bench::ProcessCpuSeconds;
using orvanta::bench::RunFor;
using orvanta::bench::ThreadCpuSeconds;

using platform::capture::CaptureEvents;
using platform::capture::FrameHeader;

constexpr std::chrono::milliseconds kWarmUp(2000);
constexpr std::chrono::milliseconds kMeasured(10000);
constexpr int kSampleEvery = 25;  // frames kept for the bare compress2 figure
constexpr int kMaxSamples = 10;

// Forwards the capture's events to the engine, counting frames and keeping
// a few of them.
class CountingForwarder : public CaptureEvents {
 public:
  explicit CountingForwarder(orvantix::Engine& engine) : engine_(engine) {}
  void FrameCallback(const FrameHeader& header) override {
    ++delivered;
    if (keep && delivered % kSampleEvery == 0 && samples.size() < kMaxSamples)
      samples.emplace_back(header.lpData, header.lpData + header.dwBytesUsed);
    engine_.FrameCallback(header);
  }
  void StreamCallback(const FrameHeader& header) override { engine_.StreamCallback(header); }
  void StatusCallback(int code, const std::string& text) override {
    engine_.StatusCallback(code, text);
  }

  std::int64_t delivered = 0;
  bool keep = false;
  std::vector<std::vector<std::uint8_t>> samples;

 private:
  orvantix::Engine& engine_;
};

class SinkSlot : public CaptureEvents {
 public:
  CaptureEvents* target = nullptr;
  void FrameCallback(const FrameHeader& header) override {
    if (target) target->FrameCallback(header);
  }
  void StreamCallback(const FrameHeader& header) override {
    if (target) target->StreamCallback(header);
  }
  void StatusCallback(int code, const std::string& text) override {
    if (target) target->StatusCallback(code, text);
  }
};

// As the main window hands results back: a queued call on the UI thread.
class QueuedHandBack final : public orvantix::MeasureHandBack {
 public:
  QueuedHandBack(QObject& context, orvantix::Engine& engine) : context_(context), engine_(engine) {}
  void ResultsReady() override {
    QMetaObject::invokeMethod(
        &context_, [&engine = engine_] { engine.MeasuredFramesReady(); }, Qt::QueuedConnection);
  }

 private:
  QObject& context_;
  orvantix::Engine& engine_;
};

double ThisThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of one bare compress2 at level 9, on average over the frames.
double BareCompressSeconds(const std::vector<std::vector<std::uint8_t>>& frames) {
  if (frames.empty()) return 0;
  std::vector<Bytef> out;
  const double start = ThisThreadCpuSeconds();
  for (const auto& frame : frames) {
    out.resize(static_cast<std::size_t>(std::floor(static_cast<double>(frame.size()) * 1.1)) + 12);
    uLongf length = out.size();
    compress2(out.data(), &length, frame.data(), frame.size(), 9);
    benchmark::DoNotOptimize(length);
  }
  return (ThisThreadCpuSeconds() - start) / static_cast<double>(frames.size());
}

struct Figures {
  double measuredFps = 0;
  double deliveredFps = 0;
  double uiCpuPct = 0;
};
// What each setting measured, for the summary: "WxH/threads".
std::map<std::string, Figures> recorded;

std::string Key(std::int64_t width, std::int64_t height, int threads) {
  return std::to_string(width) + "x" + std::to_string(height) + "/" + std::to_string(threads);
}

// range(2): measure threads, 0 = the program's default.
void MeasureOnTheScene(benchmark::State& state) {
  const int threads = state.range(2) == 0 ? orvantix::measure::DefaultMeasureThreads()
                                          : static_cast<int>(state.range(2));
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));

  orvantix::tests::EngineHarness harness;
  // The engine needs the control and the control its sink: the control
  // opens on a slot that is bound once the engine exists.
  SinkSlot lateSink;
  auto widget = orvanta::bench::OpenScene(size, lateSink);
  if (!widget) {
    state.SkipWithError("no virtual camera");
    return;
  }
  platform::capture::CaptureWidget* kelvra = widget.get();
  kelvra->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  kelvra->show();  // the program shows its picture, and paints it
  orvantix::EngineOptions options;
  options.defaultVidPath = harness.VidPath();
  auto engine = std::make_unique<orvantix::Engine>(harness.form, *kelvra, harness.store,
                                                   harness.clock, harness.system, harness.log,
                                                   orvantix::Switches{}, options);
  engine->SetPumpMessages(&platform::window::PumpMessages);
  QObject context;
  QueuedHandBack handBack(context, *engine);
  std::unique_ptr<orvantix::measure::MeasurePool> pool;
  if (threads > 1) {
    pool = std::make_unique<orvantix::measure::MeasurePool>(threads, handBack);
    engine->SetFrameMeasure(pool.get());
  }
  CountingForwarder forwarder(*engine);
  lateSink.target = &forwarder;
  engine->StartStop();
  // Standby: every frame is measured and none starts a recording.
  engine->StateForTesting().Threshold = 1e9f;

  RunFor(kWarmUp);
  const auto uiThread = static_cast<pid_t>(syscall(SYS_gettid));
  for (auto _ : state) {
    const std::int64_t delivered = forwarder.delivered;
    const std::int32_t measured = engine->State().FrameCount;
    const double cpu = ProcessCpuSeconds();
    const double uiCpu = ThreadCpuSeconds(uiThread);
    const auto start = std::chrono::steady_clock::now();
    forwarder.keep = true;
    RunFor(kMeasured);
    forwarder.keep = false;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processCpu = ProcessCpuSeconds() - cpu;
    const double frames = static_cast<double>(engine->State().FrameCount - measured);

    Figures figures;
    figures.deliveredFps = static_cast<double>(forwarder.delivered - delivered) / wall;
    figures.measuredFps = frames / wall;
    figures.uiCpuPct = (ThreadCpuSeconds(uiThread) - uiCpu) * 100.0 / wall;
    recorded[Key(state.range(0), state.range(1), threads == 1 ? 1 : 0)] = figures;

    state.counters["threads"] = threads;
    state.counters["delivered_fps"] = figures.deliveredFps;
    state.counters["measured_fps"] = figures.measuredFps;
    state.counters["ui_cpu_pct"] = figures.uiCpuPct;
    state.counters["process_cpu"] = processCpu / wall;
    const double bare = BareCompressSeconds(forwarder.samples);
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["cpu_ms_per_frame"] = frames > 0 ? processCpu / frames * 1e3 : 0;
    state.counters["cpu_per_frame_x_bare"] =
        frames > 0 && bare > 0 ? processCpu / frames / bare : 0;
    if (pool) state.counters["replaced"] = static_cast<double>(pool->FramesReplaced());
  }

  engine->StartStop();
  lateSink.target = nullptr;
  widget.reset();  // no frame reaches the engine after this
  engine->SetFrameMeasure(nullptr);
  pool.reset();
  QCoreApplication::processEvents();  // queued hand-backs run while the engine lives
  engine.reset();
}

void Summary(benchmark::State& state) {
  for (auto _ : state) {
  }
  const auto get = [](const std::string& key) {
    const auto found = recorded.find(key);
    return found == recorded.end() ? Figures{} : found->second;
  };
  const Figures wide = get(Key(1280, 720, 0));
  const Figures wideSerial = get(Key(1280, 720, 1));
  const Figures small = get(Key(640, 480, 0));
  state.counters["fps_ratio_1280x720"] =
      wideSerial.measuredFps > 0 ? wide.measuredFps / wideSerial.measuredFps : 0;
  // Frames in flight at the end of the window may be short by one.
  state.counters["all_measured_640x480"] =
      small.deliveredFps > 0 && small.measuredFps >= small.deliveredFps * 0.99 ? 1 : 0;
  state.counters["ui_cpu_pct_640x480"] = small.uiCpuPct;
}

BENCHMARK(MeasureOnTheScene)
    ->ArgNames({"w", "h", "threads"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Summary)->Iterations(1);

}  // namespace
