// The watch decides the same whether its frames are compressed in the frame
// event or on workers: one recorded run of the virtual scene, with the
// timers ticking, gives the same panels, counters, decisions, file names and
// trace lines frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/measure/measure_pool.h"
#include "platform/capture/scene_renderer.h"
#include "tests/fakes/engine_harness.h"
#include "tests/measure/signalled_hand_back.h"

namespace orvantix::tests {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 150;  // 30 s at 5 fps: two visits of the scene's visitor
constexpr std::chrono::milliseconds kFrameTime(200);

std::vector<std::vector<std::uint8_t>> RecordScene() {
  platform::capture::SceneRenderer scene(11, 2);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < kFrames; ++i) {
    auto& frame = frames.emplace_back(static_cast<std::size_t>(kWidth) * kHeight * 3);
    scene.Render(frame.data(), kWidth, kHeight, kWidth * 3,
                 static_cast<std::uint64_t>(i) * 200'000'000ull);
  }
  return frames;
}

std::string WithoutFolder(std::string text, const std::string& folder) {
  for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder))
    text.erase(at, folder.size());
  return text;
}

struct WatchRun {
  std::vector<std::string> steps;  // the watch after each frame
  std::string trace;               // without the frame events' own lines
};

// threads 1: no workers, as ORVANTIX_MEASURE_THREADS=1 runs the watch.
WatchRun Watch(const std::vector<std::vector<std::uint8_t>>& frames, int threads) {
  EngineHarness h;
  std::ofstream(h.folder.Path() / "kelvradft.html", std::ios::binary)
      << "<HTML>\r\n<TABLE>\r\n<!--DATA-->\r\n</TABLE>\r\n</HTML>\r\n";
  Engine& engine = h.Start("/DEBUG");
  engine.Form_Load();
  SignalledHandBack handBack;
  std::unique_ptr<measure::MeasurePool> pool;
  if (threads > 1) {
    pool = std::make_unique<measure::MeasurePool>(threads, handBack);
    engine.SetFrameMeasure(pool.get());
  }
  engine.SelectSensitivity(1);    // 1.2 %
  engine.SelectRecordingTime(1);  // 10 s after the last motion
  engine.StartStop();

  WatchRun run;
  int handedBack = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (auto t = std::chrono::milliseconds(0); t < kFrameTime;
         t += std::chrono::milliseconds(50)) {
      h.clock.Advance(std::chrono::milliseconds(50));
      if (h.form.timer2.enabled) engine.Timer2_Timer();
      if (h.form.timer1.enabled && (i * 4 + t.count() / 50) % 5 == 0) engine.Timer1_Timer();
    }
    h.kelvra.DeliverFrame(const_cast<std::vector<std::uint8_t>&>(frames[i]));
    if (pool) {
      EXPECT_TRUE(handBack.WaitForCalls(++handedBack));
      engine.MeasuredFramesReady();
    }
    const EngineState& s = engine.State();
    std::ostringstream step;
    step << "frame " << i << ": [" << h.form.PanelText(1) << "] [" << h.form.PanelText(2) << "] ["
         << h.form.PanelText(4) << "] [" << h.form.PanelText(5) << "] measured " << s.FrameCount
         << " bases " << s.BaseCount << " size " << s.LastSize << " deviation " << s.LastDeviation
         << " stop " << engine.Cycle().StopPending() << " at "
         << s.StopRequestTime.time_since_epoch().count() << " out " << s.OutFile << " timer2 "
         << h.form.timer2.enabled << " calls";
    for (const auto& call : h.kelvra.calls) step << " | " << call;
    run.steps.push_back(WithoutFolder(step.str(), h.VidPath()));
  }
  engine.SetFrameMeasure(nullptr);

  std::istringstream trace(h.ReadFile(h.TracePath()));
  for (std::string line; std::getline(trace, line);) {
    if (line.find("Frame_Callback") == std::string::npos &&
        line.find("Stream_Callback") == std::string::npos)
      run.trace += WithoutFolder(line, h.VidPath()) + "\n";
  }
  return run;
}

TEST(MeasureEquivalenceTest, WorkersDecideFrameByFrameAsTheFrameEventDoes) {
  const auto frames = RecordScene();
  const WatchRun serial = Watch(frames, 1);
  // The run has something to decide: a recording ends, the next one starts
  // under a new name.
  ASSERT_EQ(serial.steps.size(), frames.size());
  const std::string& last = serial.steps.back();
  const auto stop = last.find("StopCapture");
  ASSERT_NE(stop, std::string::npos) << last;
  EXPECT_NE(last.find("StartCapture", stop), std::string::npos) << last;
  EXPECT_GE(std::count(serial.trace.begin(), serial.trace.end(), '\n'), kFrames * 4);
  for (const int threads : {2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    const WatchRun pooled = Watch(frames, threads);
    ASSERT_EQ(pooled.steps.size(), serial.steps.size());
    for (std::size_t i = 0; i < serial.steps.size(); ++i)
      ASSERT_EQ(pooled.steps[i], serial.steps[i]);
    EXPECT_EQ(pooled.trace, serial.trace);
  }
}

}  // namespace
}  // namespace orvantix::tests
