/*
 * Covers motion detection from end to end. DeviationPercent turns a frame's measured size and the
 * base size into a percentage, and DeviationText prints it beside the threshold. The WatchTest
 * fixture then drives the engine with frames of given sizes: the first frame becomes the base, and
 * a deviation at or above the threshold arms Timer2, which starts the capture on its tick. A later
 * frame also decides when the stop countdown begins. Further fixtures run frames through a
 * FakeFrameMeasure whose results arrive later, and feed the status callback for a lost, returned
 * or failing camera.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "app/engine/deviation.h"
#include "tests/fakes/fake_frame_measure.h"
#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

struct DeviationCase {
  std::int32_t size;
  std::int32_t base;
  double expected;
};

// The deviation is |size - base| / base * 100, rounded half to even at two decimals from the exact
// quotient and not from a double. For example, 801 against 800 gives 0.125 and rounds to 0.12,
// while 20027 against 20000 gives 0.135 and rounds to 0.14.
TEST(DeviationPercentTest, RoundsTheExactQuotientToTwoDecimalsHalvesToEven) {
  const DeviationCase cases[] = {
      {10000, 10000, 0.0},  {10325, 10000, 3.25},
      {9600, 10000, 4.0},    // a smaller frame deviates as much as a larger one
      {801, 800, 0.12},      // 0.125: half, down to even
      {803, 800, 0.38},      // 0.375: half, up to even
      {20027, 20000, 0.14},  // 0.135: half, up to even although 0.135 is no double
      {20029, 20000, 0.14},  // 0.145: half, down to even
      {20033, 20000, 0.16},  // 0.165: the double lies above, the half still goes to even
      {4107, 4000, 2.68},    // 2.675: the double lies below, the half still goes to even
      {20201, 20000, 1.0},   // 1.005
      {3, 3, 0.0},          {1, 3, 66.67},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeviationPercent(c.size, c.base), static_cast<float>(c.expected))
        << c.size << " against " << c.base;
}

// 30,000,000 against 1000 differs by 29,999,000, and times 100 that is 2,999,900,000, above the
// int32 maximum of 2,147,483,647. The result 2,999,900% must still come out whole.
TEST(DeviationPercentTest, SizesFarApartDoNotOverflow) {
  // 29,999,000 bytes apart: the product by 100 leaves 32 bits.
  EXPECT_EQ(DeviationPercent(30000000, 1000), 2999900.0f);
  EXPECT_EQ(DeviationPercent(1000, 30000000), 100.0f);  // 99.9967 rounded
  EXPECT_EQ(DeviationPercent(0x7fffffff, 1), static_cast<float>(214748364600.0));
}

// A zero base would divide by zero, so it measures 0 instead.
TEST(DeviationPercentTest, NoBaseMeasuresZero) { EXPECT_EQ(DeviationPercent(500, 0), 0.0f); }

// The deviation always has two decimals, followed by two spaces and the threshold in parentheses
// without trailing zeros. So 4 prints as 4, not 4.00.
TEST(DeviationTextTest, TwoDecimalsThenTheThresholdInShortestForm) {
  const std::tuple<float, float, const char*> cases[] = {
      {3.25f, 4.0f, "3.25%  (4%)"},
      {0.0f, 1.2f, "0.00%  (1.2%)"},
      {0.12f, 2.0f, "0.12%  (2%)"},
      {12.5f, 8.0f, "12.50%  (8%)"},
      {2999900.0f, 6.0f, "2999900.00%  (6%)"},
  };
  for (const auto& [deviation, threshold, text] : cases)
    EXPECT_EQ(DeviationText(deviation, threshold), text);
}

// The locale is restored before the check, so a failing expectation cannot leave later tests under
// a comma locale. When neither locale can be set, setlocale leaves the old one in place and the
// test is skipped.
TEST(DeviationTextTest, KeepsThePointUnderACommaLocale) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string text = DeviationText(3.25f, 1.2f);
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(text, "3.25%  (1.2%)");
}

using MotionTest = WatchTest;

// The base frame's own deviation is 0.00%, so nothing is armed. BaseTime must take the fake steady
// clock's current value.
TEST_F(MotionTest, FirstFrameBecomesTheBaseAndMeasuresZero) {
  E().StartStop();
  Frame(kBase);
  EXPECT_EQ(Panel(1), "0.00%  (4%)");
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(S().BaseSize, kBase);
  EXPECT_EQ(S().BaseCount, 1);
  EXPECT_EQ(S().FrameCount, 1);
  EXPECT_EQ(S().LastSize, kBase);
  EXPECT_EQ(S().BaseTime, h.clock.steady);
  EXPECT_FALSE(h.form.timer2.enabled);
}

TEST_F(MotionTest, DeviationAtOrAboveTheThresholdIsMotion) {
  struct Case {
    int size;
    const char* panel1;
    bool starts;
  };
  // The deviation is absolute: 9600 is 4% below a base of 10000 and starts a recording just as a
  // frame 4% above would.
  const Case cases[] = {
      {kMotion, "4.00%  (4%)", true},  // equal to the threshold
      {9600, "4.00%  (4%)", true},    {kJustBelow, "3.99%  (4%)", false},
      {10325, "3.25%  (4%)", false},  {kCalm, "1.00%  (4%)", false},
      {11000, "10.00%  (4%)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Each case expects FrameCount 2 and compares against the same base, so each begins from a
    // newly based watch.
    Restart();
    Frame(c.size);
    EXPECT_EQ(Panel(1), c.panel1);
    EXPECT_EQ(Panel(2), c.starts ? "RECORDING" : "STANDBY");
    EXPECT_EQ(h.form.timer2.enabled, c.starts);
    EXPECT_EQ(h.form.Item("mnuSuspend").enabled, c.starts);
    EXPECT_EQ(S().FrameCount, 2);
    EXPECT_EQ(S().LastSize, c.size);
  }
}

TEST_F(MotionTest, StartNamesTheFileAfterTheStartTime) {
  // TZ is forced to UTC only while the frame is handled, so the fake clock's time names the file
  // the same way on any machine. It is restored before the checks. The start time 05/28/02
  // 22:19:26 becomes the name 052802-221926.avi.
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  setenv("TZ", "UTC", 1);
  tzset();
  SwitchOn();
  Frame(kMotion);
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  EXPECT_EQ(Panel(5), "05/28/02 22:19:26");
  EXPECT_EQ(S().OutFile, h.VidPath() + "052802-221926.avi");
  EXPECT_EQ(h.kelvra.captureFile, S().OutFile);
  // An interval of 1 lets Timer2 fire at once to start the capture named here.
  EXPECT_EQ(h.form.timer2.interval, 1);
  EXPECT_TRUE(h.form.timer2.enabled);
  EXPECT_FALSE(h.kelvra.capturing);  // the capture starts on Timer2's tick
}

// Names have one-second resolution: a start 200 ms later keeps the first name, while one a full
// second later replaces it. Timer2's capture then uses the last name given.
TEST_F(MotionTest, RepeatedStartsBeforeTheCaptureKeepTheLastName) {
  SwitchOn();
  Frame(kMotion);
  const std::string first = h.kelvra.captureFile;
  h.clock.Advance(std::chrono::milliseconds(200));  // same second
  Frame(kMotion);
  EXPECT_EQ(h.kelvra.captureFile, first);
  h.clock.Advance(std::chrono::milliseconds(1000));
  Frame(kMotion);
  const std::string last = h.kelvra.captureFile;
  EXPECT_NE(last, first);
  Tick2();
  EXPECT_EQ(h.kelvra.calls.back(), "StartCapture " + last);
}

// The forced flag turns a 0.00% frame into a recording and is cleared once used.
TEST_F(MotionTest, ForceRecordMakesAZeroFrameStartARecording) {
  SwitchOn();
  E().ForceRecording();
  Frame(kBase);
  EXPECT_EQ(Panel(1), "0.00%  (4%)");
  EXPECT_EQ(Panel(2), "RECORDING");
  EXPECT_FALSE(Cycle().ForceRecord());
}

// While a capture runs, the forced flag stays set and Timer2 is not armed again. The last capture
// call is still the original StartCapture.
TEST_F(MotionTest, ForceRecordWaitsWhileACaptureRuns) {
  SwitchOn();
  StartRecording();
  E().ForceRecording();
  Frame(kBase);
  EXPECT_TRUE(Cycle().ForceRecord());
  EXPECT_FALSE(h.form.timer2.enabled);
  EXPECT_EQ(h.kelvra.calls.back(), "StartCapture " + h.kelvra.captureFile);
}

TEST_F(MotionTest, ForceRecordWaitsWhileCalmIsAwaited) {
  SwitchOn();
  ArrangeAwaitCalm();
  E().ForceRecording();
  Frame(kBase);
  EXPECT_TRUE(Cycle().ForceRecord());
  EXPECT_FALSE(h.form.timer2.enabled);
}

// While off, a frame is not measured at all. While mailing, the panels keep the texts set here and
// Timer2 stays off, so the frame decides nothing.
TEST_F(MotionTest, NothingIsMeasuredWhileMailingOrSwitchedOff) {
  Frame(kMotion);  // switched off
  EXPECT_EQ(S().FrameCount, 0);
  EXPECT_EQ(Panel(1), "");

  SwitchOn();
  ArrangeMailing();
  h.form.SetPanelText(1, "n/a");
  h.form.SetPanelText(2, "MAILING");
  Frame(kMotion);
  EXPECT_EQ(S().FrameCount, 1);
  EXPECT_EQ(Panel(1), "n/a");
  EXPECT_EQ(Panel(2), "MAILING");
  EXPECT_FALSE(h.form.timer2.enabled);
}

TEST_F(MotionTest, CapturedFramesAreMeasuredOnceThroughTheStream) {
  SwitchOn();
  StartRecording();
  const int before = S().FrameCount;
  Frame(kCalm);  // the fake raises both events while capturing
  EXPECT_EQ(S().FrameCount, before + 1);
}

// Under the variable rule, the first calm frame of a recording starts the countdown at the clock's
// time. A second calm frame two seconds later keeps that start, and a motion frame cancels the
// countdown.
TEST_F(MotionTest, VariableRuleQuietFrameStartsTheCountdownAndMotionCancelsIt) {
  SwitchOn();
  StartRecording();
  EXPECT_FALSE(Cycle().StopPending());
  h.clock.Advance(std::chrono::seconds(2));
  Frame(kCalm);
  EXPECT_TRUE(Cycle().StopPending());
  EXPECT_EQ(S().StopRequestTime, h.clock.steady);
  h.clock.Advance(std::chrono::seconds(2));
  Frame(kCalm);  // the countdown keeps its start
  EXPECT_EQ(S().StopRequestTime, h.clock.steady - std::chrono::seconds(2));
  Frame(kMotion);
  EXPECT_FALSE(Cycle().StopPending());
}

// Choice 2 of the time type is the fixed rule. The countdown starts at the first captured frame
// even when it shows motion, and neither later motion nor calm resets it.
TEST_F(MotionTest, FixedRuleCountdownStartsAtTheFirstCapturedFrameWhateverItShows) {
  M().mnuTimeType_Click(2);
  SwitchOn();
  StartRecording();
  Frame(kMotion);
  EXPECT_TRUE(Cycle().StopPending());
  const auto started = S().StopRequestTime;
  h.clock.Advance(std::chrono::seconds(3));
  Frame(kMotion);
  Frame(kCalm);
  EXPECT_EQ(S().StopRequestTime, started);
}

// A header reporting 1000 bytes used but carrying no frame data must leave FrameCount at 1, so it
// is not counted.
TEST_F(MotionTest, FrameWithoutDataIsIgnored) {
  SwitchOn();
  platform::capture::FrameHeader header;
  header.dwBytesUsed = 1000;
  header.dwBufferLength = 1000;
  E().FrameCallback(header);
  EXPECT_EQ(S().FrameCount, 1);
}

// The status text arrives with a trailing NUL, which is removed. The statistics window is only
// written while shown; an empty text is stored as empty.
TEST_F(MotionTest, StatusTextLosesItsTrailingNulAndReachesAVisibleStatistics) {
  E().StatusCallback(0, std::string("Capturing\0", 10));
  EXPECT_EQ(S().DriverStatus, "Capturing");
  EXPECT_EQ(h.form.statisticsStatus, "");  // hidden: the window reads it later

  h.form.ShowStatistics();
  E().StatusCallback(1, "Idle");
  EXPECT_EQ(S().DriverStatus, "Idle");
  EXPECT_EQ(h.form.statisticsStatus, "Idle");

  E().StatusCallback(2, "");
  EXPECT_EQ(S().DriverStatus, "");
}

// Frames handed to a measure's workers are decided when their results
// arrive, as a frame of that moment would be.
class MeasureOnWorkersTest : public WatchTest {
 protected:
  // The fake measure is a fixture member, so TearDown detaches it before the fixture is destroyed.
  void SetUp() override {
    WatchTest::SetUp();
    E().SetFrameMeasure(&measure);
  }
  void TearDown() override { E().SetFrameMeasure(nullptr); }
  // Finishes every pending measurement, then tells the engine that results are waiting, as a
  // worker would.
  void Arrive() {
    measure.CompleteAll();
    E().MeasuredFramesReady();
  }
  void SwitchOnMeasured() {
    // Switching off first when armed makes the next StartStop always end armed.
    if (Cycle().Armed()) E().StartStop();
    E().StartStop();  // also releases a mail's hold
    Frame(kBase);
    Arrive();
    ASSERT_EQ(S().BaseSize, kBase);
  }

  FakeFrameMeasure measure;
};

// Until results arrive, nothing is counted, shown or armed. They are then decided in arrival
// order: the base first, then the motion frame, which starts a recording, then the calm frame,
// which sets the panel to 1.00%.
TEST_F(MeasureOnWorkersTest, FramesAreDecidedInTheirOrderWhenTheirResultsArrive) {
  E().StartStop();
  Frame(kBase);
  Frame(kMotion);
  Frame(kCalm);
  EXPECT_EQ(measure.waiting.size(), 3u);
  EXPECT_EQ(S().FrameCount, 0);
  EXPECT_EQ(Panel(1), "");
  EXPECT_FALSE(h.form.timer2.enabled);

  Arrive();
  EXPECT_EQ(S().BaseSize, kBase);
  EXPECT_EQ(S().BaseCount, 1);
  EXPECT_EQ(S().FrameCount, 3);
  EXPECT_EQ(S().LastSize, kCalm);
  EXPECT_EQ(Panel(1), "1.00%  (4%)");
  EXPECT_EQ(Panel(2), "RECORDING");  // the motion frame in between started one
  EXPECT_TRUE(h.form.timer2.enabled);
}

// A result from a watch that has since ended, restarted or begun mailing is discarded. After
// switching off and on, FrameCount 0 and BaseSize 0 show that the stale frame did not become the
// new base.
TEST_F(MeasureOnWorkersTest, AResultOfAMomentWithoutMeasureIsDropped) {
  struct Case {
    const char* name;
    std::function<void()> between;  // after the frame, before its result
    int frameCount;
    std::int32_t baseSize;
    const char* panel1;
    const char* panel2;
  };
  const Case cases[] = {
      {"switched off", [&] { E().StartStop(); }, 1, kBase, "", "OFF"},
      // The frame must not become the new watch's base.
      {"switched off and on",
       [&] {
         E().StartStop();
         E().StartStop();
       },
       0, 0, "", "STANDBY"},
      {"mailing",
       [&] {
         ArrangeMailing();
         h.form.SetPanelText(2, "MAILING");
       },
       1, kBase, "0.00%  (4%)", "MAILING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchOnMeasured();
    Frame(kMotion);
    c.between();
    Arrive();
    EXPECT_EQ(S().FrameCount, c.frameCount);
    EXPECT_EQ(S().BaseSize, c.baseSize);
    EXPECT_EQ(Panel(1), c.panel1);
    EXPECT_EQ(Panel(2), c.panel2);
    EXPECT_FALSE(h.form.timer2.enabled);
  }
}

TEST_F(MeasureOnWorkersTest, AResultArrivingWhileARecordingEndsStartsNoOther) {
  SwitchOnMeasured();
  Frame(kMotion);
  Arrive();
  Tick2();
  ASSERT_TRUE(h.kelvra.capturing);
  Frame(kMotion);
  // The end lets messages run: the result arrives inside it.
  E().SetPumpMessages([this] { Arrive(); });
  E().SuspendRecording();
  EXPECT_TRUE(measure.waiting.empty());
  EXPECT_EQ(S().FrameCount, 2);
  EXPECT_FALSE(h.form.timer2.enabled);
  EXPECT_EQ(Panel(2), "STANDBY");
}

class CameraStatusTest : public WatchTest {
 protected:
  // /DEBUG makes the engine write the trace that TraceText reads.
  CameraStatusTest() { commandLine_ = "/DEBUG"; }
  std::string TraceText() const { return h.ReadFile(h.TracePath()); }
  void Lost(const std::string& reason) {
    // Capturing is cleared before the loss is reported, as it would be when the device drops.
    h.kelvra.capturing = false;
    E().StatusCallback(platform::capture::kStatusDeviceLost, reason);
  }
};

TEST_F(CameraStatusTest, LostCameraShowsInPanel5AndTheTraceUntilItIsBack) {
  // The loss is tried with the watch off, then on. The camera's return clears panel 5 and leaves
  // the armed state as it was, and the loop ends with the watch on for the motion check.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "watch on" : "watch off");
    if (on) SwitchOn();
    Lost("v4l2src0: Could not read from resource.");
    EXPECT_EQ(Panel(5), "Camera lost: v4l2src0: Could not read from resource.");
    EXPECT_NE(TraceText().find("Camera lost: v4l2src0: Could not read from resource."),
              std::string::npos);
    E().StatusCallback(platform::capture::kStatusDeviceRestored, "Camera back: Cam");
    EXPECT_EQ(Panel(5), "");
    EXPECT_EQ(Cycle().Armed(), on);
  }
  // The watch goes on as before: motion records.
  Frame(kMotion);
  EXPECT_EQ(Panel(2), "RECORDING");
}

// A loss during a recording ends it at once and writes its log row, found by the start time shown
// in panel 5. The next Timer1 tick then adds no second row and leaves the loss message.
TEST_F(CameraStatusTest, LossDuringARecordingEndsAndLogsItFirst) {
  SwitchOn();
  StartRecording();
  const std::string startTime = Panel(5);
  Lost("The stream ended");
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(Panel(5), "Camera lost: The stream ended");
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find(startTime), std::string::npos) << rows[0];
  Tick1();  // nothing left to end
  EXPECT_EQ(LogRows().size(), 1u);
  EXPECT_EQ(Panel(5), "Camera lost: The stream ended");
}

TEST_F(CameraStatusTest, WhyADeviceWouldNotConnectGoesToTheTraceAndStderr) {
  // gtest's stderr capture collects what the engine prints while handling the error status.
  testing::internal::CaptureStderr();
  E().StatusCallback(platform::capture::kStatusDeviceError,
                     "Device not available: /dev/video0: Device or resource busy");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Device not available: /dev/video0: Device or resource busy"),
            std::string::npos);
  EXPECT_NE(TraceText().find("Device not available: /dev/video0: Device or resource busy"),
            std::string::npos);
}

TEST_F(CameraStatusTest, CameraBackLeavesOtherMessagesAlone) {
  // Only a camera-loss message is cleared on return; other panel 5 texts stay.
  h.form.SetPanelText(5, "LOW DISK SPACE");
  E().StatusCallback(platform::capture::kStatusDeviceRestored, "Camera back: Cam");
  EXPECT_EQ(Panel(5), "LOW DISK SPACE");
}

}  // namespace
}  // namespace orvantix::tests
