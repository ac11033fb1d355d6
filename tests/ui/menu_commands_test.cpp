/*
 * Tests the main menu handlers against the harness. Each click can change engine state, the menu's
 * check marks, the stored setting and the trace file read by Trace. The radio groups share one
 * pattern and are tested from a table. Device, dialog, toggle and window commands each have their
 * own test, including how a failed device choice disables the capture items until a working device
 * is chosen.
 */
#include <gtest/gtest.h>

#include "tests/fakes/engine_harness.h"

namespace orvantix::tests {
namespace {

class MenuCommandsTest : public ::testing::Test {
 protected:
  EngineHarness h;
  void SetUp() override {
    h.kelvra.names[1] = "Second camera";
    h.Start("/DEBUG").Form_Load();
  }
  Engine& E() { return *h.engine; }
  MenuCommands& M() { return *h.commands; }
  std::string Trace() const { return h.ReadFile(h.TracePath()); }
};

TEST_F(MenuCommandsTest, RadioGroupsSetStateCheckOneEntryAndStoreTheIndex) {
  // Each case names a click handler by member pointer, the menu group and store key it touches,
  // the index to click and how to read the resulting value from EngineState.
  struct Case {
    void (MenuCommands::*click)(std::int16_t);
    const char* group;
    const char* key;
    std::int16_t index;
    std::function<double(const EngineState&)> state;
    double expected;
  };
  // The sensitivity values are written as 1.2f and 8.0f so the expected double is the same float,
  // widened, that the state lambda returns. Refresh entry 7 maps to 0 seconds.
  const Case cases[] = {
      {&MenuCommands::mnuSensitivity_Click, "mnuSensitivity", "Sensitivity", 1,
       [](const EngineState& s) { return s.Threshold; }, 1.2f},
      {&MenuCommands::mnuSensitivity_Click, "mnuSensitivity", "Sensitivity", 5,
       [](const EngineState& s) { return s.Threshold; }, 8.0f},
      {&MenuCommands::mnuRec_Click, "mnuRec", "RecStop", 4,
       [](const EngineState& s) { return s.RecordSeconds; }, 60},
      {&MenuCommands::mnuRec_Click, "mnuRec", "RecStop", 6,
       [](const EngineState& s) { return s.RecordSeconds; }, 300},
      {&MenuCommands::mnuRefresh_Click, "mnuRefresh", "NewBase", 6,
       [](const EngineState& s) { return s.RefreshSeconds; }, 3600},
      {&MenuCommands::mnuRefresh_Click, "mnuRefresh", "NewBase", 7,
       [](const EngineState& s) { return s.RefreshSeconds; }, 0},
      {&MenuCommands::mnuTimeType_Click, "mnuTimeType", "TimeType", 2,
       [](const EngineState& s) { return s.TimeType; }, 2},
  };
  for (const Case& c : cases) {
    (M().*c.click)(c.index);
    EXPECT_DOUBLE_EQ(c.state(E().State()), c.expected) << c.group << " " << c.index;
    // Exactly one entry, the clicked one, ends up checked, and the index rather than the mapped
    // value is stored.
    EXPECT_EQ(h.form.CheckedEntries(c.group), std::vector<int>{c.index}) << c.group;
    EXPECT_EQ(h.store.Value(c.key), std::to_string(c.index));
  }
}

TEST_F(MenuCommandsTest, IndexOutsideTheTableKeepsStateChecksNothingAndIsStored) {
  // Sensitivity 7, recording 0 and refresh -2 fall outside their tables, so the defaults 4.0, 30
  // and 60 stay. TimeType takes 5 as it is, yet no entry is checked and each raw index is stored.
  M().mnuSensitivity_Click(7);
  M().mnuRec_Click(0);
  M().mnuRefresh_Click(-2);
  M().mnuTimeType_Click(5);
  EXPECT_FLOAT_EQ(E().State().Threshold, 4.0f);
  EXPECT_EQ(E().State().RecordSeconds, 30);
  EXPECT_EQ(E().State().RefreshSeconds, 60);
  EXPECT_EQ(E().State().TimeType, 5);
  for (const char* group : {"mnuSensitivity", "mnuRec", "mnuRefresh", "mnuTimeType"})
    EXPECT_TRUE(h.form.CheckedEntries(group).empty()) << group;
  EXPECT_EQ(h.store.Value("Sensitivity"), "7");
  EXPECT_EQ(h.store.Value("RecStop"), "0");
  EXPECT_EQ(h.store.Value("NewBase"), "-2");
  EXPECT_EQ(h.store.Value("TimeType"), "5");
}

TEST_F(MenuCommandsTest, RadioChoicesTraceFirstAndLastStep) {
  M().mnuRec_Click(2);
  M().mnuTimeType_Click(1);
  const std::string text = Trace();
  // Each radio choice writes one line before and one after the change; each line is matched with
  // its CRLF ending.
  for (const char* pair :
       {"Rec_Click - Change Recording Time\r\n", "Rec_Click - Recording Time changed\r\n",
        "RecType_Click - Change Recording Time Type\r\n",
        "RecType_Click - Recording Time Type changed\r\n"})
    EXPECT_NE(text.find(pair), std::string::npos) << pair;
}

TEST_F(MenuCommandsTest, ChoosingAnotherDeviceConnectsItAndStoresItsEntry) {
  // Device entries sit two above the driver index, so entry 3 selects driver 1.
  M().mnuDevice_Click(3);
  EXPECT_EQ(h.kelvra.driverIndex, 1);
  EXPECT_EQ(h.form.CheckedEntries("mnuDevice"), std::vector<int>{3});
  EXPECT_EQ(h.store.Value("Camera"), "3");
  EXPECT_NE(Trace().find("Device_Click - Select device 1\r\n"), std::string::npos);
}

TEST_F(MenuCommandsTest, ChoosingTheCheckedDeviceConnectsItAgain) {
  // With the call list cleared and the stored value spoiled, clicking the already checked entry 2
  // still calls SetDriverIndex 0 once and stores the entry again.
  h.kelvra.calls.clear();
  h.store.SaveSetting("Orvantix", "CONFIG", "Camera", "x");
  M().mnuDevice_Click(2);
  EXPECT_EQ(h.kelvra.calls, std::vector<std::string>{"SetDriverIndex 0"});
  EXPECT_EQ(h.store.Value("Camera"), "2");
}

TEST_F(MenuCommandsTest, FailedDeviceChoiceWarnsUnchecksAllAndDisablesTheWatch) {
  // Driver 1 refuses to connect, so the user gets a critical warning, no device stays checked, the
  // capture items are disabled and Camera keeps its earlier value 2.
  h.kelvra.failingDrivers = {1};
  M().mnuDevice_Click(3);
  ASSERT_EQ(h.form.messages.size(), 1u);
  EXPECT_EQ(h.form.messages[0].first, "The selected video device is currently not available.");
  EXPECT_EQ(h.form.messages[0].second, MsgBoxStyle::kCriticalOk);
  EXPECT_TRUE(h.form.CheckedEntries("mnuDevice").empty());
  for (const char* name : {"mnuSource", "mnuFormat", "mnuCompress", "mnuStartStop"})
    EXPECT_FALSE(h.form.Item(name).enabled) << name;
  EXPECT_EQ(h.store.Value("Camera"), "2");
  EXPECT_NE(Trace().find("Device_Click - Can't select device\r\n"), std::string::npos);

  // Picking a working device afterwards enables the items again and checks its entry.
  M().mnuDevice_Click(2);
  EXPECT_TRUE(h.form.Item("mnuStartStop").enabled);
  EXPECT_TRUE(h.form.Item("mnuCompress").enabled);
  EXPECT_EQ(h.form.CheckedEntries("mnuDevice"), std::vector<int>{2});
}

TEST_F(MenuCommandsTest, FailedDeviceChoiceWhileArmedSwitchesTheWatchOff) {
  // The watch is armed first so the failure has something to switch off; panel 2 then reads OFF.
  E().StartStop();
  ASSERT_TRUE(E().Cycle().Armed());
  h.kelvra.failingDrivers = {1};
  M().mnuDevice_Click(3);
  EXPECT_FALSE(E().Cycle().Armed());
  EXPECT_EQ(h.form.PanelText(2), "OFF");
}

TEST_F(MenuCommandsTest, DriverDialogsOpenAfterTheirTraceLine) {
  M().mnuSource_Click();
  M().mnuFormat_Click();
  M().mnuCompress_Click();
  M().mnuAudioFormat_Click();
  // The last four driver calls show each dialog opened in click order.
  EXPECT_EQ(std::vector<std::string>(h.kelvra.calls.end() - 4, h.kelvra.calls.end()),
            (std::vector<std::string>{"ShowSourceDialog", "ShowFormatDialog",
                                      "ShowCompressionDialog", "ShowAudioFormatDialog"}));
  const std::string text = Trace();
  for (const char* line :
       {"Source_Click - Display Source Dialog", "Format_Click - Display Format Dialog",
        "Compress_Click - Display Compress Dialog",
        "AudioFormat_Click - Display Audio Format Dialog"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(MenuCommandsTest, AudioToggleStoresWhatTheControlAccepted) {
  // The stored text, True or False, follows the control's checked state after each click.
  M().mnuAudio_Click();
  EXPECT_TRUE(h.form.Item("mnuAudio").checked);
  EXPECT_EQ(h.store.Value("Audio"), "True");
  M().mnuAudio_Click();
  EXPECT_FALSE(h.form.Item("mnuAudio").checked);
  EXPECT_EQ(h.store.Value("Audio"), "False");
}

TEST_F(MenuCommandsTest, SuspendRefreshToggle) {
  // SuspendRefresh is on after load, so one click turns it off in state, menu and store.
  M().mnuSuspendRefresh_Click();
  EXPECT_FALSE(E().State().SuspendRefresh);
  EXPECT_FALSE(h.form.Item("mnuSuspendRefresh").checked);
  EXPECT_EQ(h.store.Value("SuspendRefresh"), "False");
  EXPECT_NE(Trace().find("SupendRefresh_Click - Suspend Refresh changed"), std::string::npos);
}

TEST_F(MenuCommandsTest, StatisticsToggleShowsTheWindowOnlyWhileArmed) {
  // The statistics window follows the check only while the watch is armed. Checking it before
  // StartStop leaves the window hidden until arming shows it, and the choice is never stored.
  M().mnuStat_Click();
  EXPECT_TRUE(h.form.Item("mnuStat").checked);
  EXPECT_FALSE(h.form.statisticsVisible);
  E().StartStop();
  EXPECT_TRUE(h.form.statisticsVisible);
  M().mnuStat_Click();
  EXPECT_FALSE(h.form.statisticsVisible);
  M().mnuStat_Click();
  EXPECT_TRUE(h.form.statisticsVisible);
  EXPECT_FALSE(h.store.Has("Stat"));
}

TEST_F(MenuCommandsTest, WindowsAndHelpCommands) {
  M().mnuConfig_Click();
  M().mnuAbout_Click();
  M().mnuTimer_Click();
  // Forms open in click order. Documentation opens kelvra.html in the harness folder, and the
  // online command opens an https address that is checked only by its prefix.
  EXPECT_EQ(h.form.shown, (std::vector<std::string>{"Configuration", "frmAbout", "TimerForm"}));
  EXPECT_NE(Trace().find("Display Configuration Dialog"), std::string::npos);
  M().mnuDoc_Click();
  M().mnuOnline_Click();
  ASSERT_EQ(h.system.opened.size(), 2u);
  EXPECT_EQ(h.system.opened[0], (h.folder.Path() / "kelvra.html").string());
  EXPECT_EQ(h.system.opened[1].rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace orvantix::tests
