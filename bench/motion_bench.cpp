// The measure's cost per frame: Frame_Handler against a bare zlib level-9
// compression of the same frame of the virtual camera's scene, and its
// memory over 10,000 frames.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "platform/capture/scene_renderer.h"
#include "tests/fakes/engine_harness.h"

namespace {

namespace capture = platform::capture;

// The engine on the test fakes, with the watch switched on.
class Watch {
 public:
  // The threshold and time type are written into the engine's state before StartStop, so the watch
  // starts with these settings already in place.
  Watch() {
    harness_.Start();
    harness_.engine->StateForTesting().Threshold = 4.0f;
    harness_.engine->StateForTesting().TimeType = 1;
    harness_.engine->StartStop();
  }
  // The engine is owned by the harness, so this reference stays valid only while the Watch lives.
  orvantix::Engine& Engine() { return *harness_.engine; }

 private:
  orvantix::tests::EngineHarness harness_;
};

// Frames are reused in rotation: Header and the benchmarks pick frame i % 4, so index 6 gives
// frame 2.
constexpr int kFramesInRotation = 4;

// Calm frames of the virtual camera's scene, each with its own sensor noise.
struct Frames {
  std::vector<std::vector<std::uint8_t>> data;
  // Each frame is width*height*3 bytes with a row stride of width*3, so rows are packed with no
  // padding; frame i is rendered at time value i*40,000,000, which gives each frame its own noise.
  Frames(int width, int height) {
    capture::SceneRenderer scene(20, 5);
    for (int i = 0; i < kFramesInRotation; ++i) {
      // The cast to size_t comes before the multiplication, so 1280*720*3 = 2,764,800 is computed
      // in size_t.
      data.emplace_back(static_cast<std::size_t>(width) * height * 3);
      scene.Render(data.back().data(), width, height, width * 3,
                   static_cast<std::uint64_t>(i) * 40'000'000ull);
    }
  }
  // The header points into data without copying, so it is valid only while this Frames object
  // lives; both buffer length and bytes used cover the whole frame.
  capture::FrameHeader Header(std::size_t i) {
    auto& bytes = data[i % data.size()];
    capture::FrameHeader header;
    header.lpData = bytes.data();
    header.dwBufferLength = header.dwBytesUsed = static_cast<std::uint32_t>(bytes.size());
    return header;
  }
};

// The second field of statm is resident pages; with 4096-byte pages, 1000 pages give 1000*4 = 4000
// KB.
long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// On Linux, ru_maxrss is the process's peak resident set in kilobytes, and it never falls during
// the run.
long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The caller sizes out beforehand; compress2 reads that capacity from length and overwrites it
// with the compressed size, which is returned.
uLongf BareCompress(const std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>& out) {
  uLongf length = out.size();
  compress2(out.data(), &length, frame.data(), frame.size(), 9);
  return length;
}

// The output buffer is floor(n*1.1)+12 bytes; at 640x480, n = 921,600 and the buffer is 1,013,772
// bytes.
void BM_BareCompress(benchmark::State& state) {
  Frames frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::size_t n = frames.data[0].size();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::floor(n * 1.1)) + 12);
  std::size_t i = 0;
  uLongf size = 0;
  for (auto _ : state) {
    size = BareCompress(frames.data[i++ % frames.data.size()], out);
    benchmark::DoNotOptimize(size);
  }
  // Only the last iteration's size is reported, so ratio is that frame's raw bytes over its
  // compressed bytes.
  state.counters["compressed_bytes"] = static_cast<double>(size);
  state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(size);
}

void BM_FrameHandler(benchmark::State& state) {
  Frames frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Watch watch;
  std::size_t i = 0;
  // A new Watch starts on every call of this function, so FrameCount is compared with this call's
  // own iteration count.
  for (auto _ : state) watch.Engine().Frame_Handler(frames.Header(i++));
  state.counters["deviation_pct"] = watch.Engine().State().LastDeviation;
  if (watch.Engine().State().FrameCount != static_cast<std::int32_t>(i))
    state.SkipWithError("frames were not measured");
}

// Both on the same frame, one after the other, so the machine's load hits
// them alike; the reported time is Frame_Handler's.
void BM_FrameHandlerOverhead(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Frames frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::size_t n = frames.data[0].size();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::floor(n * 1.1)) + 12);
  Watch watch;
  std::size_t i = 0;
  double bare = 0, handler = 0;
  for (auto _ : state) {
    // The header is built before t0, so its cost is counted in neither timing.
    const auto header = frames.Header(i);
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(BareCompress(frames.data[i % frames.data.size()], out));
    const auto t1 = Clock::now();
    watch.Engine().Frame_Handler(header);
    const auto t2 = Clock::now();
    ++i;
    bare += std::chrono::duration<double>(t1 - t0).count();
    handler += std::chrono::duration<double>(t2 - t1).count();
    // With UseManualTime, only the Frame_Handler span is reported, while the bare figure is kept
    // in its own counter.
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["bare_ms"] = bare / static_cast<double>(i) * 1e3;
  state.counters["handler_ms"] = handler / static_cast<double>(i) * 1e3;
  // With bare 10 ms and handler 11.5 ms, overhead_pct is (11.5-10)/10*100 = 15.
  state.counters["overhead_pct"] = (handler - bare) / bare * 100.0;
}

// 10,000 frames, mostly 320x240 to keep the run short, with a 1280x720
// one now and then, so the buffers also see the frame size change.
void BM_MemoryOver10000Frames(benchmark::State& state) {
  Frames small(320, 240);
  Frames large(1280, 720);
  Watch watch;
  long rssBefore = 0, rssAfter = 0, maxBefore = 0, maxAfter = 0;
  for (auto _ : state) {
    // i % 50 == 0 picks the large frame, so 100 warm-up frames contain 2 large ones and the 10,000
    // that follow contain 200.
    for (std::size_t i = 0; i < 100; ++i)  // warm up: buffers at their largest
      watch.Engine().Frame_Handler(i % 50 == 0 ? large.Header(i) : small.Header(i));
    // Both readings come after the warm-up, so buffers grown by the first large frame do not count
    // as growth.
    rssBefore = CurrentRssKb();
    maxBefore = MaxRssKb();
    for (std::size_t i = 0; i < 10000; ++i)
      watch.Engine().Frame_Handler(i % 50 == 0 ? large.Header(i) : small.Header(i));
    rssAfter = CurrentRssKb();
    maxAfter = MaxRssKb();
  }
  state.counters["rss_before_kb"] = static_cast<double>(rssBefore);
  state.counters["rss_after_kb"] = static_cast<double>(rssAfter);
  state.counters["maxrss_before_kb"] = static_cast<double>(maxBefore);
  state.counters["maxrss_after_kb"] = static_cast<double>(maxAfter);
  // The count includes the 100 warm-up frames: 10,100 when every frame was measured.
  state.counters["frames"] = static_cast<double>(watch.Engine().State().FrameCount);
}

BENCHMARK(BM_BareCompress)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHandler)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHandlerOverhead)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOver10000Frames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Expands to the main function that parses the benchmark flags and runs everything registered
// above.
BENCHMARK_MAIN();
