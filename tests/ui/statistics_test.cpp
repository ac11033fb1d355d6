/*
 * Tests the Statistics model, which on each tick of its half-second timer copies the engine's
 * counters, deviation bar and status texts into a view, but only while that view is visible. A
 * fake view records labels by number and the bar's range and value. The fixture builds the model
 * after WatchTest::SetUp has made the engine, and declares the view before the model so the view
 * outlives it.
 */
#include "app/ui/statistics.h"

#include <gtest/gtest.h>

#include <map>

#include "app/engine/state_words.h"
#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

class FakeStatisticsView : public StatisticsView {
 public:
  bool visible = true;
  std::map<int, std::string> labels;
  // -1 marks a bar that was never set, which the hidden-window test relies on.
  double minimum = -1, maximum = -1, value = -1;
  FakeTimer timer;
  bool Visible() const override { return visible; }
  void SetLabel(int label, const std::string& text) override { labels[label] = text; }
  std::string Label(int label) const override {
    const auto it = labels.find(label);
    return it == labels.end() ? "" : it->second;
  }
  void SetBar(double lo, double hi, double v) override {
    minimum = lo;
    maximum = hi;
    value = v;
  }
  TimerControl& Timer1() override { return timer; }
};

class StatisticsTest : public WatchTest {
 protected:
  void SetUp() override {
    WatchTest::SetUp();
    model = std::make_unique<Statistics>(view, E(), h.kelvra);
    model->Form_Load();
  }
  FakeStatisticsView view;
  std::unique_ptr<Statistics> model;
};

TEST_F(StatisticsTest, LoadEmptiesTheStatusAndTicksTwiceASecond) {
  EXPECT_EQ(view.Label(19), "");
  EXPECT_TRUE(view.timer.enabled);
  EXPECT_EQ(view.timer.interval, 500);
}

TEST_F(StatisticsTest, NumbersCarryALeadingBlankBeforeTheFirstBase) {
  E().StartStop();
  model->Timer1_Timer();
  // Before any frame, each counter label shows 0 with a leading blank. After one base frame and
  // one calm frame, label 2 shows 1, label 10 shows 2, and labels 4 and 12 show those frames'
  // values.
  for (const int label : {2, 4, 7, 10, 12}) EXPECT_EQ(view.Label(label), " 0") << label;
  Frame(kBase);
  Frame(kCalm);
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(2), " 1");
  EXPECT_EQ(view.Label(4), " " + std::to_string(kBase));
  EXPECT_EQ(view.Label(10), " 2");
  EXPECT_EQ(view.Label(12), " " + std::to_string(kCalm));
}

TEST_F(StatisticsTest, HiddenWindowKeepsItsFigures) {
  SwitchOn();
  // While the view is hidden, a tick writes neither labels nor the bar.
  view.visible = false;
  model->Timer1_Timer();
  EXPECT_TRUE(view.labels.count(2) == 0);
  EXPECT_EQ(view.value, -1);
}

TEST_F(StatisticsTest, BarIsFullAtTheThresholdAndNeverOverflows) {
  struct Case {
    float deviation;
    float threshold;
    double maximum;
    double value;
  };
  // The bar runs from 0 to the threshold and its value is clamped there, so 2 of 4 shows 2 and 12
  // of 4 shows 4. A zero threshold gives a 0 to 1 bar left empty.
  const Case cases[] = {
      {0.0f, 4.0f, 4.0, 0.0},
      {2.0f, 4.0f, 4.0, 2.0},
      {12.0f, 4.0f, 4.0, 4.0},  // three times the threshold: full
      {5.0f, 0.0f, 1.0, 0.0},   // no threshold: an empty bar
  };
  for (const Case& c : cases) {
    S().LastDeviation = c.deviation;
    S().Threshold = c.threshold;
    model->Timer1_Timer();
    EXPECT_EQ(view.minimum, 0.0);
    EXPECT_DOUBLE_EQ(view.maximum, c.maximum) << c.deviation << " of " << c.threshold;
    EXPECT_DOUBLE_EQ(view.value, c.value) << c.deviation << " of " << c.threshold;
  }
}

TEST_F(StatisticsTest, RecordingShowsEndingOnlyWhileTheStopCountdownRuns) {
  SwitchOn();
  StartRecording();
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(19), "RECORDING");
  // Any non-blank stop countdown adds (Ending), while two blanks count as none. A state other than
  // recording is shown as it is, whatever the countdown says.
  E().ShowForTesting(kPanelStopIn, "12 sec");
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(19), "RECORDING (Ending)");
  E().ShowForTesting(kPanelStopIn, "  ");
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(19), "RECORDING");
  E().ShowForTesting(kPanelState, "STANDBY");
  E().ShowForTesting(kPanelStopIn, "3 sec");
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(19), "STANDBY");
}

TEST_F(StatisticsTest, DriverStatusFillsOnlyAnEmptyStatusLabel) {
  // Label 15 takes a driver status text only while it is empty, so the later text is dropped.
  E().StatusCallback(1, "Connected");
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(15), "Connected");
  // A later text while the window is hidden does not replace the older one.
  E().StatusCallback(2, "Preview started");
  model->Timer1_Timer();
  EXPECT_EQ(view.Label(15), "Connected");
}

TEST_F(StatisticsTest, DriverLinesNameTheDriverInUse) {
  model->Timer1_Timer();
  // Labels 16 and 18 show the name and version of the current driver index.
  EXPECT_EQ(view.Label(16), h.kelvra.DriverName(h.kelvra.DriverIndex()));
  EXPECT_EQ(view.Label(18), h.kelvra.DriverVersion(h.kelvra.DriverIndex()));
  EXPECT_FALSE(view.Label(16).empty());
}

}  // namespace
}  // namespace orvantix::tests
