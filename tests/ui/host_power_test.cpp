/*
 * Tests HostPower, which the harness engine loads with an APM setting and which then hooks the
 * main window's message chain after that window's own procedure. It also tests the helpers that
 * build the standby note and the screen-saver list. Each fixture test follows the order Load sets
 * up: store the setting, start the engine, build HostPower, register it as the engine's message
 * hook, then run Form_Load. After that the main window is subscribed, and Form_Unload ends the
 * subscription and releases the suspend guard. The standby and screen-saver tests need no fixture
 * and check only text and file-listing results.
 */
#include "app/ui/host_power.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/registry/file_registry_view.h"
#include "platform/window/message_window.h"
#include "tests/fakes/engine_harness.h"

namespace orvantix::tests {
namespace {

using platform::power::kBroadcastQueryDeny;
using platform::power::kWmPowerBroadcast;
namespace window = platform::window;

// The main window's own procedure: answers 77 to everything.
struct OwnProcedure {
  // Counts calls so a test can show the own procedure still ran before its answer was replaced.
  int calls = 0;
  std::intptr_t Proc(window::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    ++calls;
    return 77;
  }
};

// Stands in for the inhibitor bus by recording each request as "what mode". It answers with the
// read end of a fresh pipe whose write end is closed, so the guard gets a real descriptor to hold.
// If the pipe cannot be made, done gets an empty descriptor.
class FakeBus : public platform::power::InhibitorBus {
 public:
  std::vector<std::string> requests;
  bool Available() const override { return true; }
  void Inhibit(const std::string& what, const std::string&, const std::string&,
               const std::string& mode,
               std::function<void(platform::system::UniqueFd)> done) override {
    requests.push_back(what + " " + mode);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return done({});
    ::close(ends[1]);
    done(platform::system::UniqueFd(ends[0]));
  }
};

// Members are built in declaration order and torn down in reverse: bus precedes the guard that
// refers to it, temp precedes registry, and power, declared last, is destroyed before everything
// it was given.
class HostPowerTest : public ::testing::Test {
 protected:
  EngineHarness h;
  OwnProcedure own;
  window::MessageWindow mainWindow{window::MakeWindowProc<&OwnProcedure::Proc>(&own)};
  vexhook::Library subclassing;
  FakeBus bus;
  platform::power::SuspendGuard guard{bus};
  testsupport::TempFolder temp;
  // These tests never write the file named here, so the view has nothing to read.
  platform::registry::FileRegistryView registry{temp.Path() / "none"};
  std::unique_ptr<HostPower> power;

  // The APM value is saved before Start so the engine finds it at start-up, and the hook is
  // registered before Form_Load runs.
  void Load(const char* apm) {
    h.store.SaveSetting("Orvantix", "CONFIG", "APM", apm);
    h.Start();
    power = std::make_unique<HostPower>(*h.engine, subclassing.PredeclaredSubCls(),
                                        mainWindow.Hwnd(), &guard, registry, h.system);
    h.engine->SetMessageHook(power.get());
    h.engine->Form_Load();
  }
  std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam) {
    return window::SendMessage(mainWindow.Hwnd(), msg, wParam, 0);
  }
};

TEST_F(HostPowerTest, StartUpHooksThePowerBroadcastOnlyAfterTheOwnProcedure) {
  Load("1");
  vexhook::SubCls& subCls = subclassing.PredeclaredSubCls();
  // A post subclass lets the main window's own procedure answer first, and the handler asks for
  // one message number only.
  EXPECT_EQ(subCls.GetSubclass(mainWindow.Hwnd(), power.get()), vexhook::vexPostSubclass);
  EXPECT_EQ(subCls.ReturnWindowMessages(mainWindow.Hwnd(), power.get()),
            vexhook::MessageList{std::vector<std::int32_t>{536}});

  // The own procedure ran first: its 77 is replaced.
  own.calls = 0;
  // With APM 1 and wParam 0, the own reply 77 is replaced by the deny value, yet own.calls shows
  // the own procedure still ran once.
  EXPECT_EQ(Send(kWmPowerBroadcast, 0), kBroadcastQueryDeny);
  EXPECT_EQ(own.calls, 1);
  EXPECT_EQ(Send(7, 0), 77) << "other messages are left alone";
  EXPECT_EQ(Send(kWmPowerBroadcast, 7), 77) << "not a suspend query";

  // After unloading, the broadcast reaches only the own procedure again.
  h.engine->Form_Unload();
  EXPECT_FALSE(subCls.IsSubclassed());
  EXPECT_EQ(Send(kWmPowerBroadcast, 0), 77);
}

TEST_F(HostPowerTest, OnlyAPMOfExactlyOneRefuses) {
  Load("0");
  EXPECT_EQ(Send(kWmPowerBroadcast, 0), 77);
  // 257 shares its low byte with 1, so its 77 shows the APM value is compared whole; the last
  // value, 0, ends where Load began.
  for (int apm : {2, -1, 257, 0}) {
    power->ApplyAPM(apm);
    EXPECT_EQ(Send(kWmPowerBroadcast, 0), 77) << apm;
  }
  h.engine->Form_Unload();
}

TEST_F(HostPowerTest, TheGuardHoldsWhileTheMainWindowRefuses) {
  Load("1");
  // Loading with APM 1 takes the inhibitor once, with the what and mode texts checked below.
  EXPECT_TRUE(guard.Holding()) << "asked at start-up";
  EXPECT_EQ(bus.requests, std::vector<std::string>{"sleep:idle block"});

  // Each ApplyAPM call decides again: 0 makes the guard stop holding, and 1 makes it hold again.
  power->ApplyAPM(0);
  EXPECT_FALSE(guard.Holding()) << "asked again when APM changes";
  power->ApplyAPM(1);
  EXPECT_TRUE(guard.Holding());

  h.engine->Form_Unload();
  EXPECT_FALSE(guard.Holding()) << "nobody refuses once unhooked";
}

TEST_F(HostPowerTest, HandlerLeavesOtherWindowsAndValuesAlone) {
  Load("1");
  // Adding 1000 only needs to give a handle different from the main window's.
  window::Handle other = mainWindow.Hwnd() + 1000;
  std::int32_t message = 536;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 5;
  std::intptr_t result = 3;
  vexhook::WindProcCallControl control = vexhook::vexContinueAll;
  // Calling the handler directly for another window leaves the result untouched. For the main
  // window only the result changes, while message, parameters and call control keep their values.
  power->IWindFunc_WindowFunction(other, message, wParam, lParam, result, false, control, {});
  EXPECT_EQ(result, 3);
  window::Handle main = mainWindow.Hwnd();
  power->IWindFunc_WindowFunction(main, message, wParam, lParam, result, false, control, {});
  EXPECT_EQ(result, kBroadcastQueryDeny);
  EXPECT_EQ(message, 536);
  EXPECT_EQ(wParam, 0u);
  EXPECT_EQ(lParam, 5);
  EXPECT_EQ(control, vexhook::vexContinueAll);
  h.engine->Form_Unload();
}

TEST(StandbyNoteTest, TextsAndNumbers) {
  const std::string w = "WARNING: Windows standby mode is activated after";
  struct Case {
    std::uint32_t seconds;
    std::string text;
    bool enabled;
  };
  // Below 3600 seconds the time is shown in minutes, and from 3600 on in hours, with at most 15
  // significant digits. For example, 100 s is 100 / 60 = 1.66666666666667 minutes and 40000 s is
  // 11.1111111111111 hours. 0 gives the already-disabled text and leaves check2 disabled.
  const Case cases[] = {
      {0, "You have already disabled the Windows standby mode.", false},
      {30, w + " 0.5 minute(s).", true},
      {100, w + " 1.66666666666667 minute(s).", true},
      {1200, w + " 20 minute(s).", true},
      {3599, w + " 59.9833333333333 minute(s).", true},
      {3600, w + " 1 hour(s).", true},
      {5400, w + " 1.5 hour(s).", true},
      {40000, w + " 11.1111111111111 hour(s).", true},
      {86400, w + " 24 hour(s).", true},
  };
  for (const Case& c : cases) {
    const StandbyNote note = StandbyNoteFor(c.seconds);
    EXPECT_EQ(note.text, c.text) << c.seconds;
    EXPECT_EQ(note.check2Enabled, c.enabled) << c.seconds;
  }
}

TEST(StandbyNoteTest, ReadFromTheRegistry) {
  testsupport::TempFolder temp;
  auto noteOf = [&](const std::string& text) {
    std::ofstream(temp.Path() / "reg") << text;
    return ReadStandbyNote(platform::registry::FileRegistryView(temp.Path() / "reg")).text;
  };
  // Builds a hex registry value of the given length, all zero except the bytes from offset 28 on,
  // which are taken two hex digits at a time from at28. record(30, "b004") puts b0 and 04 at
  // offsets 28 and 29; read low byte first, that is 0x04B0 = 1200 s, or 20 minutes.
  auto record = [](int bytes, const std::string& at28) {
    std::string hex = "hex:";
    for (int i = 0; i < bytes; ++i) {
      std::string byte = "00";
      if (i >= 28 && i - 28 < static_cast<int>(at28.size() / 2))
        byte = at28.substr((i - 28) * 2, 2);
      hex += (i ? "," : "") + byte;
    }
    return hex;
  };
  const std::string scheme =
      "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg]\n\"CurrentPowerPolicy\"=\"2\"\n";
  const std::string policy = "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg\\PowerPolicies\\2]\n";
  const std::string w = "WARNING: Windows standby mode is activated after";

  // An empty file, or a scheme naming a policy key that is absent, both give the unreadable text.
  EXPECT_EQ(noteOf(""), kStandbyUnreadable);
  EXPECT_EQ(noteOf(scheme), kStandbyUnreadable);
  EXPECT_EQ(noteOf(scheme + policy + "\"Policies\"=" + record(29, "b004") + "\n"),
            kStandbyUnreadable)
      << "too short to reach the timeout";
  EXPECT_EQ(noteOf(scheme + policy + "\"Policies\"=" + record(30, "b004") + "\n"),
            w + " 20 minute(s).");
  EXPECT_EQ(noteOf(scheme + policy + "\"Policies\"=" + record(64, "0000") + "\n"),
            "You have already disabled the Windows standby mode.");
  // 0x00010E10 s = 69136 s: the high bytes count.
  EXPECT_EQ(noteOf(scheme + policy + "\"Policies\"=" + record(64, "100E0100") + "\n"),
            w + " 19.2044444444444 hour(s).");
}

TEST(ScreenSaverListTest, LauncherNamesWithoutTheirLastExtension) {
  testsupport::TempFolder temp;
  // Only regular files whose last extension is scr in any letter case count. notes.txt, the bare
  // name scr and the directory Folder.scr are left out, and a.b.scr keeps its inner dot as a.b.
  for (const char* name : {"a.b.scr", "Stars.SCR", "stars.scr", "notes.txt", "scr"})
    std::ofstream(temp.Path() / name) << "#!/bin/sh\n";
  std::filesystem::create_directory(temp.Path() / "Folder.scr");
  const std::string folder = temp.Path().string() + "/";

  ScreenSaverList list = ListScreenSavers(folder, "Stars");
  ASSERT_EQ(list.entries.size(), 4u);
  // Entry 0 is the no-screen-saver choice, and selected is the index of the case-sensitive match
  // of the current name, or 0 when nothing matches.
  EXPECT_EQ(list.entries[0], kNoScreenSaver);
  std::vector<std::string> names(list.entries.begin() + 1, list.entries.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Stars", "a.b", "stars"}));
  EXPECT_EQ(list.entries.at(static_cast<std::size_t>(list.selected)), "Stars");

  list = ListScreenSavers(folder, "a.b");
  EXPECT_EQ(list.entries.at(static_cast<std::size_t>(list.selected)), "a.b");
  EXPECT_EQ(ListScreenSavers(folder, "STARS").selected, 0) << "letter case counts";
  EXPECT_EQ(ListScreenSavers(folder, kNoScreenSaver).selected, 0);
  // An empty or missing folder yields only the no-screen-saver entry.
  EXPECT_EQ(ListScreenSavers("", "Stars").entries, std::vector<std::string>{kNoScreenSaver});
  EXPECT_EQ(ListScreenSavers(folder + "missing/", "").entries.size(), 1u);
}

}  // namespace
}  // namespace orvantix::tests
