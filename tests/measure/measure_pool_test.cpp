#include "app/measure/measure_pool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "platform/capture/scene_renderer.h"
#include "tests/measure/signalled_hand_back.h"

// Every allocation of this test program is counted, so a test can show
// that the measure allocates nothing per frame once its buffers are grown.
namespace {
std::atomic<std::int64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace orvantix::measure {
namespace {

using tests::SignalledHandBack;

// Frames of the virtual camera's scene (1 s calm, 1 s visitor) at 5 fps,
// with their level-9 sizes as compress2 gives them.
struct SceneFrames {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::int32_t> sizes;

  SceneFrames(int count, int width, int height) {
    platform::capture::SceneRenderer scene(1, 1);
    for (int i = 0; i < count; ++i) {
      auto& frame = frames.emplace_back(static_cast<std::size_t>(width) * height * 3);
      scene.Render(frame.data(), width, height, width * 3,
                   static_cast<std::uint64_t>(i) * 200'000'000ull);
      std::vector<Bytef> out(static_cast<std::size_t>(std::floor(frame.size() * 1.1)) + 12);
      uLongf length = out.size();
      EXPECT_EQ(compress2(out.data(), &length, frame.data(), frame.size(), 9), Z_OK);
      sizes.push_back(static_cast<std::int32_t>(length));
    }
  }
  void Submit(MeasurePool& pool, std::size_t i) const {
    pool.Submit(frames[i].data(), static_cast<std::uint32_t>(frames[i].size()), i);
  }
};

TEST(MeasurePoolTest, HandsBackEachFramesCompress2SizeInFrameOrder) {
  const SceneFrames scene(12, 320, 240);
  for (const int workers : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    SignalledHandBack handBack;
    MeasurePool pool(workers, handBack);
    for (std::size_t i = 0; i < scene.frames.size(); ++i) {
      scene.Submit(pool, i);
      ASSERT_TRUE(handBack.WaitForCalls(static_cast<int>(i) + 1));
      FrameMeasure::Result result;
      ASSERT_TRUE(pool.TakeResult(result));
      EXPECT_EQ(result.tag, i);
      EXPECT_EQ(result.size, scene.sizes[i]);
      EXPECT_FALSE(pool.TakeResult(result));
    }
    EXPECT_EQ(pool.FramesReplaced(), 0u);
  }
}

// A compress gate that holds the frame tagged `held` on its worker until the
// frame tagged `release` has reached a worker, and tells which have.
class HoldingGate {
 public:
  HoldingGate(std::uint64_t held, std::uint64_t release) : held_(held), release_(release) {}

  void Pass(std::uint64_t tag) {
    std::unique_lock lock(mutex_);
    arrived_.push_back(tag);
    changed_.notify_all();
    if (tag == held_) {
      released_ = changed_.wait_for(lock, std::chrono::seconds(60),
                                    [this] { return HasArrived(release_); });
    }
  }
  // False after 60 s (a hang).
  bool WaitForArrival(std::uint64_t tag) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return HasArrived(tag); });
  }
  bool Released() {
    std::lock_guard lock(mutex_);
    return released_;
  }

 private:
  bool HasArrived(std::uint64_t tag) const {
    return std::find(arrived_.begin(), arrived_.end(), tag) != arrived_.end();
  }

  const std::uint64_t held_;
  const std::uint64_t release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint64_t> arrived_;
  bool released_ = false;
};

// The second frame finishes first: the first frame's worker is held until
// the other worker has handed in the second frame and taken the third. The
// results still leave in frame order.
TEST(MeasurePoolTest, AFrameThatFinishesFirstWaitsForTheFramesBeforeIt) {
  const SceneFrames scene(3, 320, 240);
  SignalledHandBack handBack;
  HoldingGate gate(0, 2);
  MeasurePool pool(2, handBack, [&gate](std::uint64_t tag) { gate.Pass(tag); });
  ASSERT_EQ(pool.Workers(), 2);
  scene.Submit(pool, 0);
  ASSERT_TRUE(gate.WaitForArrival(0));
  scene.Submit(pool, 1);
  ASSERT_TRUE(gate.WaitForArrival(1));
  // Only the second worker is free, and only once frame 1 is in.
  scene.Submit(pool, 2);

  std::vector<FrameMeasure::Result> results;
  for (int calls = 1; results.size() < scene.frames.size(); ++calls) {
    ASSERT_TRUE(handBack.WaitForCalls(calls));
    FrameMeasure::Result result;
    while (pool.TakeResult(result)) results.push_back(result);
  }
  EXPECT_TRUE(gate.Released()) << "frame 0 was not held until frame 1 was in";
  ASSERT_EQ(results.size(), scene.frames.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].tag, i);
    EXPECT_EQ(results[i].size, scene.sizes[results[i].tag]) << "frame " << results[i].tag;
  }
  EXPECT_EQ(pool.FramesReplaced(), 0u);
}

// Frames come faster than two workers compress them: the results still
// leave in frame order, a frame that waited is replaced by a newer one, and
// the newest frame is always measured.
TEST(MeasurePoolTest, BusyWorkersKeepTheOrderAndTheNewestFrame) {
  const SceneFrames scene(40, 320, 240);
  SignalledHandBack handBack;
  MeasurePool pool(2, handBack);
  for (std::size_t i = 0; i < scene.frames.size(); ++i) scene.Submit(pool, i);

  std::vector<FrameMeasure::Result> results;
  for (int calls = 1;; ++calls) {
    ASSERT_TRUE(handBack.WaitForCalls(calls));
    FrameMeasure::Result result;
    while (pool.TakeResult(result)) results.push_back(result);
    if (!results.empty() && results.back().tag == scene.frames.size() - 1) break;
  }
  EXPECT_EQ(results.size() + pool.FramesReplaced(), scene.frames.size());
  EXPECT_GT(pool.FramesReplaced(), 0u);
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (k > 0) {
      EXPECT_GT(results[k].tag, results[k - 1].tag);
    }
    EXPECT_EQ(results[k].size, scene.sizes[results[k].tag]) << "frame " << results[k].tag;
  }
}

TEST(MeasurePoolTest, AllocatesNothingPerFrameOnceItsBuffersAreGrown) {
  const SceneFrames scene(30, 320, 240);
  SignalledHandBack handBack;
  MeasurePool pool(2, handBack);
  FrameMeasure::Result result;
  std::int64_t before = 0;
  for (std::size_t i = 0; i < scene.frames.size(); ++i) {
    if (i == 6) before = allocations.load();  // the buffers in use have grown by now
    scene.Submit(pool, i);
    ASSERT_TRUE(handBack.WaitForCalls(static_cast<int>(i) + 1));
    ASSERT_TRUE(pool.TakeResult(result));
    ASSERT_FALSE(pool.TakeResult(result));
  }
  EXPECT_EQ(allocations.load() - before, 0);
}

TEST(MeasurePoolTest, EndsWhileFramesAreBeingCompressed) {
  const SceneFrames scene(4, 1280, 720);
  SignalledHandBack handBack;
  {
    MeasurePool pool(3, handBack);
    for (std::size_t i = 0; i < scene.frames.size(); ++i) scene.Submit(pool, i);
  }
  SUCCEED();  // joined: no worker is left running on a destroyed pool
}

}  // namespace
}  // namespace orvantix::measure
