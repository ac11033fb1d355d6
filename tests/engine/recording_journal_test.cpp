/*
 * Tests that the engine notes each running recording in a journal when it starts and clears that
 * note once the recording is logged. An in-memory journal is plugged into the engine in SetUp, and
 * each test drives the watch through the fixture and then inspects the noted list. The cases cover
 * every way a recording ends, a capture that fails to start, and a journal whose writes fail,
 * which must be reported to listeners without stopping the capture. A last test checks that a
 * /START given during repairs waits for RepairsDone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/heard_events.h"
#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

using std::chrono::seconds;

// Keeps the noted recordings as the file would.
class MemoryRecordingJournal : public RecordingJournal {
 public:
  // Entries in start order; RecordingLogged drops every entry with the logged file name, so
  // duplicates by file all go at once.
  std::vector<UnfinishedRecording> noted;
  std::string failure;  // returned by every call when set
  std::string RecordingStarting(const UnfinishedRecording& recording) override {
    // With a failure set nothing is noted, so the list looks as a journal that could not be
    // written would leave it.
    if (failure.empty()) noted.push_back(recording);
    return failure;
  }
  std::string RecordingLogged(const std::string& file) override {
    std::erase_if(noted, [&](const UnfinishedRecording& r) { return r.file == file; });
    return failure;
  }
};

class RecordingJournalTest : public WatchTest {
 protected:
  void SetUp() override {
    WatchTest::SetUp();
    // Installed right after the base SetUp, before any test starts a recording, so every start
    // goes through this journal.
    E().SetRecordingJournal(&journal);
  }
  MemoryRecordingJournal journal;
};

TEST_F(RecordingJournalTest, ARecordingIsNotedWhileItRunsAndClearedOnceLogged) {
  SwitchOn();
  // Taken before StartRecording, so the noted start time must lie between this and the clock read
  // after it.
  const auto startedAt = h.clock.wall;
  StartRecording();
  ASSERT_EQ(journal.noted.size(), 1u);
  const UnfinishedRecording& noted = journal.noted[0];
  EXPECT_EQ(noted.file, S().OutFile);
  EXPECT_EQ(noted.startText, S().RecordStartText);
  EXPECT_EQ(noted.camera, "Test camera");
  EXPECT_EQ(noted.threshold, S().Threshold);
  EXPECT_GE(noted.startTime, startedAt);
  EXPECT_LE(noted.startTime, h.clock.wall);

  // Five seconds of recording before the suspend ends it; the suspend must write exactly one log
  // row and clear the entry.
  h.clock.Advance(seconds(5));
  M().mnuSuspend_Click();
  EXPECT_EQ(LogRows().size(), 1u);
  EXPECT_TRUE(journal.noted.empty());
}

TEST_F(RecordingJournalTest, EveryWayARecordingEndsClearsItsEntry) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Case> cases = {
      {"watch switched off", [this] { E().StartStop(); }},
      {"countdown ran out",
       [this] {
         Frame(kCalm);
         // A calm frame, then one second past RecordSeconds, so the next tick finds the countdown
         // over and ends the recording.
         h.clock.Advance(seconds(S().RecordSeconds + 1));
         Tick1();
       }},
      {"capture ended by itself",
       [this] {
         h.kelvra.capturing = false;
         Tick1();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts the watch, so the capture and entry of one case cannot carry into the
    // next.
    Restart();
    StartRecording();
    ASSERT_EQ(journal.noted.size(), 1u);
    c.end();
    EXPECT_FALSE(h.kelvra.capturing);
    EXPECT_TRUE(journal.noted.empty());
  }
}

TEST_F(RecordingJournalTest, ACaptureThatCannotStartLeavesNoEntry) {
  SwitchOn();
  // The fake capture refuses to start, so the motion frame and Tick2 that would begin a recording
  // must leave the list empty.
  h.kelvra.failStartCapture = true;
  Frame(kMotion);
  Tick2();
  EXPECT_TRUE(journal.noted.empty());
}

TEST_F(RecordingJournalTest, AJournalThatCannotBeWrittenDoesNotStopTheRecording) {
  HeardEvents out;
  E().AddListener(&out);
  // Any non-empty failure makes both journal calls return it and skip noting.
  journal.failure = "cannot write /data/recordings.journal: Read-only file system";
  SwitchOn();
  StartRecording();
  EXPECT_TRUE(h.kelvra.capturing);
  // The engine must pass the journal's message to listeners behind this prefix while capture goes
  // on.
  EXPECT_NE(std::find(out.lines.begin(), out.lines.end(),
                      "recording journal not written: " + journal.failure),
            out.lines.end());
}

// While recordings of an abnormal end are repaired the watch stays off;
// a /START of that time is kept for the moment they are done.
TEST(RepairHoldTest, StartWaitsForTheRepairs) {
  struct Case {
    const char* commandLine;
    bool armedAfterRepairs;
  };
  for (const Case c : {Case{"/START", true}, Case{"/NOOVERLAY", false}}) {
    SCOPED_TRACE(c.commandLine);
    EngineHarness h;
    std::ofstream(h.folder.Path() / "kelvradft.html") << "<!--DATA-->\r\n";
    Engine& engine = h.Start(c.commandLine);
    // RepairStarted comes before Form_Load so the hold is already in place when start-up acts on
    // the command line.
    engine.RepairStarted();
    engine.Form_Load();
    EXPECT_FALSE(engine.Cycle().Armed());
    EXPECT_EQ(h.form.PanelText(5), "Repairing recording \u2026");

    // Neither the menu nor the remote console gets past it.
    h.form.SetPanelText(5, "");
    engine.StartStop();
    EXPECT_FALSE(engine.Cycle().Armed());
    EXPECT_EQ(h.form.PanelText(5), "Repairing recording \u2026");

    engine.RepairsDone();
    EXPECT_FALSE(engine.Cycle().Repairing());
    // Only /START arms once repairs end; /NOOVERLAY leaves the watch off and restores its own
    // panel note.
    EXPECT_EQ(engine.Cycle().Armed(), c.armedAfterRepairs);
    if (!c.armedAfterRepairs) {
      // What start-up said there comes back.
      EXPECT_EQ(h.form.PanelText(5), "Overlay disabled");
    }
    engine.StartStop();
    // After the hold StartStop toggles again, so armed flips from whatever RepairsDone left.
    EXPECT_NE(engine.Cycle().Armed(), c.armedAfterRepairs);
    engine.Form_Unload();
  }
}

}  // namespace
}  // namespace orvantix::tests
