/*
 * Checks RecordingCycle on its own, with no engine around it. Each case builds a fresh cycle,
 * applies a list of its member functions in order, and compares the six readings the rest of the
 * program decides on. Further tests cover a recording request that outlives switching off and on,
 * and the single start granted once repairs are done. They also cover transitions called from a
 * phase they do not leave, which must assert in debug builds and change no reading.
 */
#include "app/engine/recording_cycle_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvantix::tests {
namespace {

using Phase = RecordingCycle::Phase;
using Step = void (RecordingCycle::*)();

// The readings of a phase that the engine and the rest of the program
// decide on.
struct Reading {
  Phase phase;
  bool armed;
  bool recording;
  bool ending;
  bool captureStarted;
  bool mailing;
};

// Gathers all six getters into one value, so a single EXPECT_EQ compares the whole state and shows
// every field when it fails.
Reading Read(const RecordingCycle& cycle) {
  return {cycle.CurrentPhase(), cycle.Armed(),          cycle.Recording(),
          cycle.Ending(),       cycle.CaptureStarted(), cycle.Mailing()};
}

// googletest uses this to print a Reading in a failed expectation; the phase appears as its
// underlying number.
void PrintTo(const Reading& r, std::ostream* out) {
  *out << "phase " << static_cast<int>(r.phase) << " armed " << r.armed << " recording "
       << r.recording << " ending " << r.ending << " capture " << r.captureStarted << " mailing "
       << r.mailing;
}

// EXPECT_EQ needs this comparison; two readings match only if all six fields agree.
bool operator==(const Reading& a, const Reading& b) {
  return a.phase == b.phase && a.armed == b.armed && a.recording == b.recording &&
         a.ending == b.ending && a.captureStarted == b.captureStarted && a.mailing == b.mailing;
}

// Calls each step, a pointer to a void member of RecordingCycle, on a default-built cycle in list
// order. An empty list leaves the cycle as constructed, which the wrong-transition cases treat as
// the watch being off.
RecordingCycle After(const std::vector<Step>& steps) {
  RecordingCycle cycle;
  for (const Step step : steps) (cycle.*step)();
  return cycle;
}

// These steps take a cycle from off to a running capture: switch on, decide the recording, the
// Timer2 tick, then the capture's start.
const std::vector<Step> kCapturing = {&RecordingCycle::SwitchOn, &RecordingCycle::DecideRecording,
                                      &RecordingCycle::StartTicked, &RecordingCycle::CaptureBegan};

// Puts the given steps after kCapturing, so a case names only what happens once the capture has
// begun.
std::vector<Step> Capturing(std::initializer_list<Step> more) {
  std::vector<Step> steps = kCapturing;
  steps.insert(steps.end(), more);
  return steps;
}

TEST(RecordingCycleStateTest, EndingsAndHoldsReadAsTheWatchStands) {
  using C = RecordingCycle;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Reading reading;
  };
  // The mail's hold keeps Mailing true through a switch-off, and only switching on again clears
  // it. An ending that is switched off and then on again finishes in standby, not off.
  const Case cases[] = {
      {"a recording being ended still counts its capture",
       Capturing({&C::RequestStop, &C::BeginEnding}),
       {Phase::kEnding, true, false, true, true, false}},
      {"switched off while it ends",
       Capturing({&C::BeginEnding, &C::SwitchOff}),
       {Phase::kEndingOff, false, false, true, true, false}},
      {"that ending ends off",
       Capturing({&C::BeginEnding, &C::SwitchOff, &C::Ended}),
       {Phase::kOff, false, false, false, false, false}},
      {"switched on again before it ended",
       Capturing({&C::BeginEnding, &C::SwitchOff, &C::SwitchOn, &C::Ended}),
       {Phase::kStandby, true, false, false, false, false}},
      {"a capture that could not start",
       {&C::SwitchOn, &C::DecideRecording, &C::StartTicked, &C::CaptureFailed},
       {Phase::kStandby, true, false, false, false, false}},
      {"a second motion frame before the tick decides anew",
       {&C::SwitchOn, &C::DecideRecording, &C::DecideRecording},
       {Phase::kStartPending, true, true, false, false, false}},
      {"the mail holds RECORDED",
       Capturing({&C::BeginEnding, &C::Ended, &C::WaitForCalm, &C::BeginMail}),
       {Phase::kAwaitCalm, true, false, false, false, true}},
      {"the mail's hold outlasts a switch-off",
       {&C::SwitchOn, &C::BeginMail, &C::SwitchOff},
       {Phase::kOff, false, false, false, false, true}},
      {"switching on releases it",
       {&C::SwitchOn, &C::BeginMail, &C::SwitchOff, &C::SwitchOn},
       {Phase::kStandby, true, false, false, false, false}},
  };
  // SCOPED_TRACE adds the case's name to any failure reported inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(After(c.steps)), c.reading);
  }
}

// A request made while off survives switching on, off and on again; only DecideRecording clears
// ForceRecord.
TEST(RecordingCycleStateTest, ARecordingRequestLastsUntilARecordingIsDecided) {
  RecordingCycle cycle;
  cycle.RequestRecording();
  cycle.SwitchOn();
  cycle.SwitchOff();
  cycle.SwitchOn();
  EXPECT_TRUE(cycle.ForceRecord());
  cycle.DecideRecording();
  EXPECT_FALSE(cycle.ForceRecord());
}

// Repairing stays true until RepairsDone, which reports the requested start once and clears it. A
// repair begun later without a new request reports no start.
TEST(RecordingCycleStateTest, AStartAskedForDuringRepairsComesOnceWhenTheyAreDone) {
  RecordingCycle cycle;
  cycle.RepairStarted();
  cycle.StartAfterRepair();
  EXPECT_TRUE(cycle.Repairing());
  EXPECT_TRUE(cycle.RepairsDone());
  EXPECT_FALSE(cycle.Repairing());
  cycle.RepairStarted();
  EXPECT_FALSE(cycle.RepairsDone());
}

// A transition from a phase it does not leave is a fault of the caller:
// asserted where assertions are on, and the phase stays as it was.
TEST(RecordingCycleStateTest, ATransitionFromAnotherPhaseChangesNothing) {
  using C = RecordingCycle;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Step wrong;
  };
  const Case cases[] = {
      {"a stop requested in STANDBY", {&C::SwitchOn}, &C::RequestStop},
      {"a recording decided while calm is awaited",
       Capturing({&C::BeginEnding, &C::Ended, &C::WaitForCalm}), &C::DecideRecording},
      {"a recording decided while one runs", kCapturing, &C::DecideRecording},
      {"a recording decided while the watch is off", {}, &C::DecideRecording},
      {"Timer2 ticking with no start pending", {&C::SwitchOn}, &C::StartTicked},
      {"an ending begun twice", Capturing({&C::BeginEnding}), &C::BeginEnding},
      {"an end without an ending", kCapturing, &C::Ended},
      {"a running recording switched off without its end", kCapturing, &C::SwitchOff},
      {"switched on twice", {&C::SwitchOn}, &C::SwitchOn},
      {"a mail during a recording", kCapturing, &C::BeginMail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The readings are taken after the setup steps, so the wrong call can be compared against
    // them.
    RecordingCycle cycle = After(c.steps);
    const Reading before = Read(cycle);
    // In debug builds the call must die on its assertion. In release builds it runs, and the next
    // line checks that it left the phase and every flag untouched.
    EXPECT_DEBUG_DEATH((cycle.*c.wrong)(), "");
    EXPECT_EQ(Read(cycle), before);
  }
}

// Switching on while a repair runs is a caller fault: it asserts in debug builds, and the watch
// stays unarmed either way.
TEST(RecordingCycleStateTest, RepairsHoldTheWatchOff) {
  RecordingCycle cycle;
  cycle.RepairStarted();
  EXPECT_DEBUG_DEATH(cycle.SwitchOn(), "");
  EXPECT_FALSE(cycle.Armed());
}

}  // namespace
}  // namespace orvantix::tests
