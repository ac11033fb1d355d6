/*
 * Tests what Engine::Form_Load reads from the settings store and command line, and what
 * Form_Unload writes back. Each test fills a fake store, fake capture control and fake form in an
 * EngineHarness, loads, then checks the engine state, menus, panels and window. It covers defaults
 * and fallbacks for bad stored values, device menu numbering, sound, the remote console's port and
 * listener, window placement clamped to the screen, and the order of the message hook.
 * TraceFileTest adds the /DEBUG trace file: when it is made, that runs append, step order, and
 * refusing paths that cannot or must not be opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/engine/password.h"
#include "platform/system/unique_fd.h"
#include "tests/fakes/engine_harness.h"

namespace orvantix::tests {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  EngineHarness h;
  // Start builds the engine from the command line; Form_Load must follow before any state or form
  // check.
  Engine& Load(const std::string& commandLine = "") {
    Engine& e = h.Start(commandLine);
    e.Form_Load();
    return e;
  }
};

TEST_F(StartupTest, FirstRunWithEmptyStoreUsesTheDefaults) {
  Engine& e = Load();
  const EngineState& s = e.State();
  EXPECT_EQ(h.form.caption, "Orvanta V1.0");
  EXPECT_EQ(h.form.PanelText(2), "OFF");
  EXPECT_FLOAT_EQ(s.Threshold, 4.0f);
  EXPECT_EQ(s.RecordSeconds, 30);
  EXPECT_EQ(s.TimeType, 1);
  EXPECT_EQ(s.RefreshSeconds, 60);
  EXPECT_TRUE(s.SuspendRefresh);
  // Default sensitivity entry 3 goes with the 4.0 threshold; entries are compared as the list of
  // checked indexes.
  EXPECT_EQ(h.form.CheckedEntries("mnuSensitivity"), std::vector<int>{3});
  EXPECT_EQ(h.form.CheckedEntries("mnuRec"), std::vector<int>{3});
  EXPECT_EQ(h.form.CheckedEntries("mnuTimeType"), std::vector<int>{1});
  EXPECT_EQ(h.form.CheckedEntries("mnuRefresh"), std::vector<int>{2});
  EXPECT_TRUE(h.form.Item("mnuSuspendRefresh").checked);
  EXPECT_FALSE(h.form.Item("mnuStat").checked);
  EXPECT_EQ(h.form.window.left, 1000);
  EXPECT_EQ(h.form.window.top, 1000);
  EXPECT_EQ(h.form.window.width, 7950);
  EXPECT_EQ(h.form.window.height, 5805);
  EXPECT_EQ(h.form.timer1.interval, 250);
  EXPECT_FALSE(h.form.timer1.enabled);
  EXPECT_FALSE(e.Cycle().Armed());
  EXPECT_EQ(s.LowSpace, 20);
  EXPECT_EQ(s.Notify, 1);
  EXPECT_EQ(s.APM, 0);
  EXPECT_EQ(s.SAVER, "");
  EXPECT_EQ(s.RemotePW, "");
  EXPECT_TRUE(h.form.statisticsLoaded);
  EXPECT_FALSE(h.form.statisticsVisible);
  EXPECT_EQ(h.kelvra.frameRate, 5);
  EXPECT_EQ(h.kelvra.driverIndex, 0);

  e.Form_Unload();
  // Unload writes these even on a first run; Camera is 2 because device index 0 is shown as menu
  // entry 2.
  const std::pair<const char*, const char*> stored[] = {
      {"Sensitivity", "3"}, {"RecStop", "3"},     {"TimeType", "1"},
      {"NewBase", "2"},     {"Camera", "2"},      {"PosLeft", "1000"},
      {"PosTop", "1000"},   {"PosWidth", "7950"}, {"PosHeight", "5805"},
  };
  for (const auto& [key, value] : stored) EXPECT_EQ(h.store.Value(key), value) << key;
}

// RecStop 9 and NewBase 0 name no menu entry, so the built-in times stay and no entry is checked.
TEST_F(StartupTest, StoredIndexWithoutAnEntryKeepsTheBuiltInTimes) {
  h.store.SaveSetting("Orvantix", "CONFIG", "RecStop", "9");
  h.store.SaveSetting("Orvantix", "CONFIG", "NewBase", "0");
  const EngineState& s = Load().State();
  EXPECT_EQ(s.RecordSeconds, 30);
  EXPECT_EQ(s.RefreshSeconds, 60);
  EXPECT_TRUE(h.form.CheckedEntries("mnuRec").empty());
  EXPECT_TRUE(h.form.CheckedEntries("mnuRefresh").empty());
}

TEST_F(StartupTest, MaxRecordSecondsIsReadWithItsDefault) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {nullptr, 600}, {"90", 90}, {"0", 0}, {"-5", 600}, {"long", 600}, {"1e12", 600},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored ? stored : "unset");
    // Store and form are reset each case so no value or menu from the last load remains.
    h.store = MemorySettings();
    if (stored) h.store.SaveSetting("Orvantix", "CONFIG", "maxrecordseconds", stored);
    h.form = FakeForm();
    EXPECT_EQ(Load().State().MaxRecordSeconds, expected);
  }
}

TEST_F(StartupTest, WritesTheFixedCaptureOptionsAndFrameRate) {
  h.store.SaveSetting("Orvantix", "CONFIG", "capturefps", "12");
  Load();
  // The first call is skipped; the nine option writes follow it in order.
  const std::vector<std::string> options(h.kelvra.calls.begin() + 1, h.kelvra.calls.begin() + 10);
  EXPECT_EQ(options, (std::vector<std::string>{"Option 1=0", "Option 2=0", "Option 3=0",
                                               "Option 4=1", "Option 5=1", "Option 6=0",
                                               "Option 7=0", "Option 8=0", "Option 9=100"}));
  EXPECT_EQ(h.kelvra.frameRate, 12);
}

TEST_F(StartupTest, UnusableFrameRateFallsBackToFive) {
  // The key's letter case differs from the one used above on purpose; zero, negative and
  // non-numeric rates all give 5.
  for (const char* stored : {"0", "-3", "fast"}) {
    h.store.SaveSetting("Orvantix", "CONFIG", "CaptureFPS", stored);
    h.form = FakeForm();
    Load();
    EXPECT_EQ(h.kelvra.frameRate, 5) << stored;
  }
}

TEST_F(StartupTest, StoredSettingsAreFoundWhateverTheirLetterCase) {
  h.store.SaveSetting("Orvantix", "CONFIG", "sensitivity", "1");
  h.store.SaveSetting("Orvantix", "CONFIG", "Saver", "Stars");
  // 35.5 is rounded to 36 when read.
  h.store.SaveSetting("Orvantix", "CONFIG", "LOWSPACE", "35.5");
  Load();
  // Stored sensitivity 1 gives a 1.2 threshold.
  EXPECT_FLOAT_EQ(h.engine->State().Threshold, 1.2f);
  EXPECT_EQ(h.engine->State().SAVER, "Stars");
  EXPECT_EQ(h.engine->State().LowSpace, 36);
}

// Each device appears at menu entry index + 2: index 0 at 2, index 2 at 4, no entry 3, and entry 1
// hidden; stored Camera 4 selects driver 2.
TEST_F(StartupTest, DevicesAtIndexesZeroAndTwoGiveEntriesTwoAndFour) {
  h.kelvra.names = {};
  h.kelvra.names[0] = "Front door";
  h.kelvra.names[2] = "Garage";
  h.store.SaveSetting("Orvantix", "CONFIG", "Camera", "4");
  Load();
  EXPECT_EQ(h.engine->State().DeviceCount, 2);
  EXPECT_EQ(h.form.Item("mnuDevice(2)").caption, "Front door");
  EXPECT_EQ(h.form.Item("mnuDevice(4)").caption, "Garage");
  EXPECT_FALSE(h.form.HasMenuArrayEntry("mnuDevice", 3));
  EXPECT_FALSE(h.form.Item("mnuDevice(1)").visible);
  EXPECT_EQ(h.kelvra.driverIndex, 2);
  EXPECT_EQ(h.form.CheckedEntries("mnuDevice"), std::vector<int>{4});
  EXPECT_TRUE(h.form.Item("mnuStartStop").enabled);
}

TEST_F(StartupTest, NoDriverOrNoHwLeavesOnlyTheDisabledPlaceholder) {
  struct Case {
    bool noDrivers;
    const char* commandLine;
  };
  // Either no drivers, or /nohw with drivers present, leaves only the disabled entry 1; /START
  // then must not arm.
  for (const Case c : {Case{true, "/START"}, Case{false, "/nohw /start"}}) {
    EngineHarness fresh;
    if (c.noDrivers) fresh.kelvra.names = {};
    fresh.Start(c.commandLine).Form_Load();
    EXPECT_TRUE(fresh.form.Item("mnuDevice(1)").visible) << c.commandLine;
    EXPECT_FALSE(fresh.form.Item("mnuDevice(1)").enabled);
    EXPECT_EQ(fresh.form.MenuArrayUBound("mnuDevice"), 1);
    for (const char* name : {"mnuSource", "mnuFormat", "mnuCompress", "mnuStartStop"})
      EXPECT_FALSE(fresh.form.Item(name).enabled) << name;
    EXPECT_FALSE(fresh.engine->Cycle().Armed());
    EXPECT_EQ(fresh.form.PanelText(2), "OFF");
  }
}

TEST_F(StartupTest, SoundFollowsTheControlsAbility) {
  struct Case {
    bool hasAudio;
    const char* stored;
    bool captured;
  };
  // Sound is captured only when the control has audio and the store says True; the audio menus
  // show only with audio.
  for (const Case c :
       {Case{false, "True", false}, Case{true, "True", true}, Case{true, "False", false}}) {
    EngineHarness fresh;
    fresh.kelvra.hasAudio = c.hasAudio;
    fresh.store.SaveSetting("Orvantix", "CONFIG", "Audio", c.stored);
    fresh.Start().Form_Load();
    EXPECT_EQ(fresh.kelvra.captureAudio, c.captured);
    EXPECT_EQ(fresh.form.Item("mnuAudio").checked, c.captured);
    EXPECT_EQ(fresh.form.Item("mnuAudio").visible, c.hasAudio);
    EXPECT_EQ(fresh.form.Item("mnuAudioFormat").visible, c.hasAudio);
  }
}

TEST_F(StartupTest, NoOverlayShowsItsNote) {
  Load("/nooverlay");
  EXPECT_TRUE(h.engine->State().NoOverlay);
  EXPECT_EQ(h.form.PanelText(5), "Overlay disabled");
}

// A stored path without a trailing slash gets one.
TEST_F(StartupTest, VidPathAlwaysEndsWithASlash) {
  h.store.SaveSetting("Orvantix", "CONFIG", "VidPath", "/srv/watch");
  Load();
  EXPECT_EQ(h.engine->State().VidPath, "/srv/watch/");
}

TEST_F(StartupTest, RemotePasswordIsDecoded) {
  h.store.SaveSetting("Orvantix", "CONFIG", "RemotePW", EncodePassword("Secret42"));
  Load();
  EXPECT_EQ(h.engine->State().RemotePW, "Secret42");
}

// Records what start-up asks of the remote console.
struct RecordingConsole : RemoteConsole {
  // -1 shows SetLocalPort was never called.
  std::int32_t port = -1;
  int starts = 0;
  bool canListen = true;
  void SetLocalPort(std::int32_t p) override { port = p; }
  bool StartListening() override {
    ++starts;
    return canListen;
  }
  void StopListening() override {}
};

TEST_F(StartupTest, RemotePortSettingAndTheListenerAtStartUp) {
  struct Case {
    const char* storedPort;  // nullptr: not in the store
    const char* password;
    bool canListen;
    std::int32_t port;
    int starts;
    const char* panel5;
  };
  // Port 23 is used when unset, out of range, 0 or not a number; an empty password sets the port
  // but never listens; a failed listen puts a note in panel 5.
  const Case cases[] = {
      {nullptr, "abc", true, 23, 1, ""},
      {"2323", "abc", true, 2323, 1, ""},
      {"70000", "abc", true, 23, 1, ""},
      {"0", "abc", true, 23, 1, ""},
      {"telnet", "abc", true, 23, 1, ""},
      {"2323", "", true, 2323, 0, ""},
      {"2323", "abc", false, 2323, 1, "Remote control unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.storedPort ? c.storedPort : "unset") + " " + c.password);
    EngineHarness harness;
    if (c.storedPort) harness.store.SaveSetting("Orvantix", "CONFIG", "RemotePort", c.storedPort);
    // An empty password is left out of the store altogether.
    if (*c.password)
      harness.store.SaveSetting("Orvantix", "CONFIG", "RemotePW", EncodePassword(c.password));
    RecordingConsole console;
    console.canListen = c.canListen;
    Engine& e = harness.Start();
    // Set between Start and Form_Load, since the port and listener are handled during Form_Load.
    e.SetRemoteConsole(&console);
    e.Form_Load();
    EXPECT_EQ(console.port, c.port);
    EXPECT_EQ(e.State().RemotePort, c.port);
    EXPECT_EQ(console.starts, c.starts);
    EXPECT_EQ(harness.form.PanelText(5), c.panel5);
  }
}

// Stored left 1234 and width 9000 go back unchanged, the moved top 2000 is stored, and statistics
// are unloaded.
TEST_F(StartupTest, UnloadStoresThePlacementWithoutDrift) {
  h.store.SaveSetting("Orvantix", "CONFIG", "PosLeft", "1234");
  h.store.SaveSetting("Orvantix", "CONFIG", "PosWidth", "9000");
  Load();
  h.form.window.top = 2000;  // moved by the user
  h.engine->Form_Unload();
  EXPECT_EQ(h.store.Value("PosLeft"), "1234");
  EXPECT_EQ(h.store.Value("PosTop"), "2000");
  EXPECT_EQ(h.store.Value("PosWidth"), "9000");
  EXPECT_FALSE(h.form.statisticsLoaded);
}

// The hook comes after the activity log and before the window is placed,
// and ends after the placement is stored, before the statistics unload.
TEST_F(StartupTest, MessageHookSpansStartUpToShutdown) {
  // Records whether the activity log existed and where the window stood at hook time, and what was
  // stored and loaded at unhook time.
  struct Hook : MessageHook {
    EngineHarness* h;
    std::vector<std::string> calls;
    void HookMessages() override {
      calls.push_back(std::string("hook log=") +
                      (std::filesystem::exists(h->folder.Path() / "kelvralog.html") ? "1" : "0") +
                      " left=" + std::to_string(h->form.window.left));
    }
    void UnhookMessages() override {
      calls.push_back("unhook stored=" + h->store.Value("PosLeft") +
                      " statistics=" + (h->form.statisticsLoaded ? "1" : "0"));
    }
  } hook;
  hook.h = &h;
  std::ofstream(h.folder.Path() / "kelvradft.html") << "<!--DATA-->\n";
  h.Start().SetMessageHook(&hook);
  // Left is 5 before load; the hook seeing 5, not the stored 1000, shows it ran before placement.
  h.form.window.left = 5;
  h.engine->Form_Load();
  h.engine->Form_Unload();
  EXPECT_EQ(hook.calls,
            (std::vector<std::string>{"hook log=1 left=5", "unhook stored=1000 statistics=1"}));
}

TEST_F(StartupTest, StoredPlacementIsKeptOnTheScreenAndStoredSo) {
  struct Case {
    Rect stored;
    Rect placed;
  };
  // The screen's free area: 1920 x 1040 pixels below a 40-pixel panel.
  const Rect area{0, 600, 28800, 15600};
  // Too tall is cut to 15600 at top 600; too wide is cut to 28800 at left 0; left -90000 becomes 0
  // and top 99999 becomes 600+15600-5805 = 10395; left 27000 becomes 28800-7950 = 20850.
  const Case cases[] = {
      {{1000, 1000, 7950, 5805}, {1000, 1000, 7950, 5805}},
      {{1000, 1000, 7950, 15000000}, {1000, 600, 7950, 15600}},
      {{1000, 1000, 2000000000, 5805}, {0, 1000, 28800, 5805}},
      {{-90000, 99999, 7950, 5805}, {0, 10395, 7950, 5805}},
      {{27000, 1000, 7950, 5805}, {20850, 1000, 7950, 5805}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored.left) + "," + std::to_string(c.stored.top) + " " +
                 std::to_string(c.stored.width) + "x" + std::to_string(c.stored.height));
    const std::pair<const char*, int> keys[] = {{"PosLeft", c.stored.left},
                                                {"PosTop", c.stored.top},
                                                {"PosWidth", c.stored.width},
                                                {"PosHeight", c.stored.height}};
    for (const auto& [key, value] : keys)
      h.store.SaveSetting("Orvantix", "CONFIG", key, std::to_string(value));
    h.form = FakeForm();
    h.form.available = area;
    Load();
    EXPECT_EQ(h.form.window.left, c.placed.left);
    EXPECT_EQ(h.form.window.top, c.placed.top);
    EXPECT_EQ(h.form.window.width, c.placed.width);
    EXPECT_EQ(h.form.window.height, c.placed.height);
    h.engine->Form_Unload();
    // The clamped placement, not the stored one, is written back at unload.
    EXPECT_EQ(h.store.Value("PosTop"), std::to_string(c.placed.top));
    EXPECT_EQ(h.store.Value("PosHeight"), std::to_string(c.placed.height));
  }
}

TEST_F(StartupTest, StartSwitchArmsTheWatch) {
  Load("/start");
  EXPECT_TRUE(h.engine->Cycle().Armed());
  EXPECT_EQ(h.form.PanelText(2), "STANDBY");
}

TEST_F(StartupTest, ClosingWhileRecordingEndsTheRecordingBeforeStoringPosition) {
  Load("/start /nomail");
  // Forcing a recording, delivering a frame and running Timer2 starts capture before the close.
  h.engine->ForceRecording();
  std::vector<std::uint8_t> frame(3000, 7);
  h.kelvra.DeliverFrame(frame);
  h.engine->Timer2_Timer();
  ASSERT_TRUE(h.kelvra.capturing);
  // Unload must stop the capture and switch the watch off before storing the placement.
  h.engine->Form_Unload();
  EXPECT_FALSE(h.kelvra.capturing);
  EXPECT_FALSE(h.engine->Cycle().Armed());
  EXPECT_EQ(h.form.PanelText(2), "OFF");
  EXPECT_EQ(h.store.Value("PosLeft"), "1000");
}

class TraceFileTest : public StartupTest {
 protected:
  std::string Trace() const { return h.ReadFile(h.TracePath()); }
};

TEST_F(TraceFileTest, DebugSwitchInAnyCaseOrEmbeddedTurnsTracingOn) {
  // The switch is matched in any letter case and anywhere in the line, even inside other text or
  // joined to /START.
  for (const char* line : {"/DEBUG", "/debug", "x/DeBuGy", "/START/DEBUG"}) {
    EngineHarness fresh;
    fresh.Start(line).Form_Load();
    EXPECT_TRUE(fresh.engine->State().DebugMode) << line;
    EXPECT_EQ(fresh.form.caption, "Orvanta V1.0  D E B U G");
    EXPECT_TRUE(std::filesystem::exists(fresh.TracePath()));
  }
}

TEST_F(TraceFileTest, WithoutDebugTheFileIsNotTouched) {
  Load();
  h.engine->Form_Unload();
  EXPECT_FALSE(std::filesystem::exists(h.TracePath()));
}

TEST_F(TraceFileTest, TwoRunsAppendAndEachStartsWithTheCaption) {
  // Fresh form each run, same trace path, so the second run appends to the first.
  for (int run = 0; run < 2; ++run) {
    h.form = FakeForm();
    Load("/DEBUG");
    h.engine->Form_Unload();
  }
  const std::string text = Trace();
  const std::string first = " - Init - Orvanta V1.0\r\n";
  const auto at = text.find(first);
  ASSERT_NE(at, std::string::npos);
  // Searching again after the first hit proves the caption line appears twice.
  EXPECT_NE(text.find(first, at + 1), std::string::npos);
  const std::string end = " - End - Unload completed\r\n";
  EXPECT_NE(text.find(end, text.find(end) + 1), std::string::npos);
}

TEST_F(TraceFileTest, StartUpStepsAppearInOrder) {
  h.store.SaveSetting("Orvantix", "CONFIG", "RemotePW", EncodePassword("abc"));
  Load("/DEBUG");
  h.engine->Form_Unload();
  const std::string text = Trace();
  // Each search starts where the last step was found, so the steps must appear in this order.
  std::size_t at = 0;
  for (const char* step :
       {"Init - Orvanta V1.0\r\n", "Init - Hardware detected: Test camera\r\n",
        "Device_Click - Select device 0\r\n", "Device_Click - Device selected\r\n",
        "Sensitivity_Click - Change sensitivity\r\n", "Refresh_Click - Refresh Time changed\r\n",
        "Init - Telnet Init Begin\r\n", "Init - Telnet Bind/Listen\r\n",
        "Init - Position Window\r\n", "Resize - Perform\r\n", "End - Unload completed\r\n"}) {
    const auto found = text.find(step, at);
    ASSERT_NE(found, std::string::npos) << step;
    at = found;
  }
}

TEST_F(TraceFileTest, NoRemoteOrNoPasswordSkipsTheListener) {
  h.store.SaveSetting("Orvantix", "CONFIG", "RemotePW", EncodePassword("abc"));
  RecordingConsole console;
  // /NOREMOTE with a stored password still traces the init but must never bind or listen.
  h.Start("/DEBUG /NOREMOTE").SetRemoteConsole(&console);
  h.engine->Form_Load();
  h.engine->Form_Unload();
  EXPECT_EQ(console.starts, 0);
  EXPECT_EQ(Trace().find("Telnet Bind/Listen"), std::string::npos);
  EXPECT_NE(Trace().find("Telnet Init Begin"), std::string::npos);
}

TEST_F(TraceFileTest, UnwritableTraceFileLeavesTheProgramRunning) {
  EngineOptions options;
  // The folder "missing" is never created, so the trace cannot be opened; load must still finish
  // with the watch off.
  options.traceFilePath = (h.folder.Path() / "missing" / "KelvraDebug.dat").string();
  Engine e(h.form, h.kelvra, h.store, h.clock, h.system, h.log, Switches::Parse("/DEBUG"), options);
  e.Form_Load();
  EXPECT_EQ(h.form.PanelText(2), "OFF");
  e.Form_Unload();
}

TEST_F(TraceFileTest, TracePathThatIsNoRegularFileIsRefusedAtOnce) {
  const std::filesystem::path fifo = h.folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader, so that even a blocking open would not hang this test.
  platform::system::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.IsOpen());
  const std::filesystem::path folder = h.folder.Path() / "folder";
  std::filesystem::create_directory(folder);
  // A FIFO and a folder both must be refused with a message on stderr, while start-up goes on.
  for (const auto& path : {fifo, folder}) {
    SCOPED_TRACE(path);
    EngineOptions options;
    options.traceFilePath = path.string();
    h.form = FakeForm();
    Engine e(h.form, h.kelvra, h.store, h.clock, h.system, h.log, Switches::Parse("/DEBUG"),
             options);
    testing::internal::CaptureStderr();
    e.Form_Load();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot open the trace file " + path.string()), std::string::npos) << said;
    EXPECT_EQ(h.form.PanelText(2), "OFF");
    e.Form_Unload();
  }
  char byte = 0;
  // The non-blocking read finds no data, so nothing went into the FIFO.
  EXPECT_LE(::read(reader.Get(), &byte, 1), 0);  // nothing was written into the FIFO
}

}  // namespace
}  // namespace orvantix::tests
