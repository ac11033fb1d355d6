/*
 * Tests the 30-second countdown window that switches the watch on when it runs out. A fake view
 * records each label text, exposes a FakeTimer and counts its closes. The tests drive time by
 * calling Timer1_Timer themselves. The cases cover running out, Cancel, a watch already switched
 * on meanwhile, too little disk space, and the menu entry that opens the window with tracing on.
 */
#include "app/ui/countdown.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

class FakeCountdownView : public CountdownView {
 public:
  std::vector<std::string> labels;
  FakeTimer timer;
  int closed = 0;
  void SetLabel2(const std::string& text) override { labels.push_back(text); }
  TimerControl& Timer1() override { return timer; }
  void Close() override { ++closed; }
};

class CountdownTest : public WatchTest {
 protected:
  void SetUp() override {
    WatchTest::SetUp();
    // Built after WatchTest::SetUp so that E() refers to the harness's engine.
    made_ = std::make_unique<Countdown>(view, E());
  }
  void TickWhileEnabled(int ticks) {
    // Stops early once the countdown disables its timer, so asking for more ticks than needed
    // calls nothing extra.
    for (int i = 0; i < ticks && view.timer.enabled; ++i) made_->Timer1_Timer();
  }
  FakeCountdownView view;
  std::unique_ptr<Countdown> made_;
  Countdown& TheCountdown() { return *made_; }
};

TEST_F(CountdownTest, RunsOutAfterThirtySecondsAndSwitchesTheWatchOn) {
  TheCountdown().Form_Load();
  EXPECT_EQ(view.labels.back(), "30 seconds");
  EXPECT_EQ(view.timer.interval, 1000);
  EXPECT_TRUE(view.timer.enabled);

  // 29 ticks take the label from 30 down to 1 without arming the cycle or closing the window.
  TickWhileEnabled(29);
  EXPECT_EQ(view.labels.back(), "1 seconds");
  EXPECT_FALSE(Cycle().Armed());
  EXPECT_EQ(view.closed, 0);

  TheCountdown().Timer1_Timer();
  EXPECT_EQ(view.labels.back(), "0 seconds");
  EXPECT_TRUE(Cycle().Armed());
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(view.closed, 1);
  EXPECT_FALSE(view.timer.enabled);  // a late tick cannot switch it again
}

TEST_F(CountdownTest, CancelLeavesTheWatchOff) {
  TheCountdown().Form_Load();
  TickWhileEnabled(10);
  TheCountdown().Command1_Click();
  EXPECT_EQ(view.closed, 1);
  EXPECT_FALSE(view.timer.enabled);
  EXPECT_FALSE(Cycle().Armed());
  EXPECT_EQ(Panel(2), "OFF");
}

TEST_F(CountdownTest, WatchSwitchedOnMeanwhileStaysOn) {
  TheCountdown().Form_Load();
  E().StartStop();  // e.g. from the remote console
  // Running out with the watch already on leaves it armed rather than toggling it off.
  TickWhileEnabled(30);
  EXPECT_TRUE(Cycle().Armed());
  EXPECT_EQ(view.closed, 1);
}

TEST_F(CountdownTest, RunOutWithTooLittleSpaceLeavesTheWatchOff) {
  // With 1 MB free, running out does not arm the cycle, and panel 5 says why.
  h.system.freeMB = 1;
  TheCountdown().Form_Load();
  TickWhileEnabled(30);
  EXPECT_FALSE(Cycle().Armed());
  EXPECT_EQ(Panel(5), "LOW DISK SPACE");
  EXPECT_EQ(view.closed, 1);
}

class TimerMenuTest : public WatchTest {
 protected:
  // With /DEBUG the trace file is written, and the test reads it.
  TimerMenuTest() { commandLine_ = "/DEBUG"; }
};

TEST_F(TimerMenuTest, MenuShowsTheCountdownModallyAndTracesIt) {
  M().mnuTimer_Click();
  EXPECT_EQ(h.form.shown, std::vector<std::string>{"TimerForm"});
  const std::string trace = h.ReadFile(h.TracePath());
  EXPECT_NE(trace.find(" - Timer_Click - Display Timer Countdown\r\n"), std::string::npos);
}

}  // namespace
}  // namespace orvantix::tests
