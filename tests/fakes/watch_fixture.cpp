/*
 * Gives watch tests frames of an exact compressed size and a timeline they control. FrameMaker
 * puts a prefix of seeded random bytes into a 32768-byte zero frame and searches the prefix length
 * until zlib level 9 gives the size asked for, caching each result. WatchTest writes a log
 * template, starts the harness and loads the form, then drives frames and timer ticks against the
 * fake clock.
 */
#include "tests/fakes/watch_fixture.h"

#include <zlib.h>

#include <fstream>
#include <random>

namespace orvantix::tests {

namespace {
constexpr std::size_t kFrameBytes = 32768;
constexpr int kSeeds = 8;
}  // namespace

FrameMaker::FrameMaker() {
  for (int seed = 0; seed < kSeeds; ++seed) {
    // Seeds 1 to 8 make the noise identical on every run.
    std::mt19937 random(static_cast<std::uint32_t>(seed + 1));
    std::vector<std::uint8_t> noise(kFrameBytes);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    noise_.push_back(std::move(noise));
  }
}

int FrameMaker::CompressedSize(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> out(compressBound(frame.size()));
  uLongf length = out.size();
  // A failed compression counts as size 0.
  if (compress2(out.data(), &length, frame.data(), frame.size(), 9) != Z_OK) return 0;
  return static_cast<int>(length);
}

std::vector<std::uint8_t>& FrameMaker::OfSize(int compressedSize) {
  auto found = made_.find(compressedSize);
  if (found != made_.end()) return found->second;
  for (const auto& noise : noise_) {
    auto frameWith = [&noise](std::size_t k) {
      std::vector<std::uint8_t> frame(kFrameBytes, 0);
      std::copy(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(k), frame.begin());
      return frame;
    };
    // The size grows with k almost one for one: find the first k that
    // reaches the size, then look around it.
    std::size_t low = 0, high = kFrameBytes;
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      // Binary search finds the smallest k whose size reaches the target. The size is not strictly
      // increasing in k, so the 40 lengths on either side are then tried for an exact match.
      if (CompressedSize(frameWith(mid)) < compressedSize)
        low = mid + 1;
      else
        high = mid;
    }
    const std::size_t from = low > 40 ? low - 40 : 0;
    for (std::size_t k = from; k < std::min(kFrameBytes, low + 40); ++k) {
      auto frame = frameWith(k);
      if (CompressedSize(frame) == compressedSize)
        return made_.emplace(compressedSize, std::move(frame)).first->second;
    }
  }
  // If no seed reaches the size, the test is marked failed and an empty frame is returned so the
  // caller can go on.
  ADD_FAILURE() << "no frame compresses to " << compressedSize << " bytes";
  return made_[compressedSize];
}

void WatchTest::SetUp() {
  std::ofstream(h.folder.Path() / "kelvradft.html", std::ios::binary)
      << "<HTML>\r\n<TABLE>\r\n<!--DATA-->\r\n</TABLE>\r\n</HTML>\r\n";
  h.Start(commandLine_);
  E().Form_Load();
}

void WatchTest::SwitchOn() {
  E().StartStop();
  ASSERT_TRUE(Cycle().Armed());
  // The first frame after switching on sets the base that later sizes are compared with.
  Frame(kBase);
  ASSERT_EQ(S().BaseSize, kBase);
}

void WatchTest::Restart() {
  if (Cycle().Armed()) E().StartStop();
  SwitchOn();
}

void WatchTest::Frame(int compressedSize) { h.kelvra.DeliverFrame(frames.OfSize(compressedSize)); }

void WatchTest::Tick1() {
  if (h.form.timer1.enabled) E().Timer1_Timer();
}

void WatchTest::Tick2() {
  if (h.form.timer2.enabled) E().Timer2_Timer();
}

void WatchTest::Run(std::chrono::milliseconds duration, int compressedSize) {
  // elapsedMs_ carries over between calls. From zero, 1000 ms is 20 steps: Timer2 is checked every
  // step, frames arrive at 200, 400, 600, 800 and 1000, and Timer1 at 250, 500, 750 and 1000.
  for (std::int64_t t = 0; t < duration.count(); t += 50) {
    h.clock.Advance(std::chrono::milliseconds(50));
    elapsedMs_ += 50;
    Tick2();
    if (elapsedMs_ % 200 == 0) Frame(compressedSize);
    if (elapsedMs_ % 250 == 0) Tick1();
  }
}

void WatchTest::StartRecording() {
  Frame(kMotion);
  ASSERT_EQ(Panel(2), "RECORDING");
  Tick2();
  ASSERT_TRUE(h.kelvra.capturing);
}

void WatchTest::ArrangeAwaitCalm() {
  ASSERT_TRUE(Cycle().Armed());
  E().ArrangeForTesting(RecordingCycle::Phase::kAwaitCalm, Cycle().Mailing());
}

void WatchTest::ArrangeMailing() { E().ArrangeForTesting(Cycle().CurrentPhase(), true); }

std::vector<std::string> WatchTest::LogRows() const {
  const std::string log = h.ReadFile(h.folder.Path() / "kelvralog.html");
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.rfind("<TR>", 0) == 0) rows.push_back(line);
    // Skips the CRLF; only lines that begin with <TR> count as rows.
    start = end + 2;
  }
  return rows;
}

}  // namespace orvantix::tests
