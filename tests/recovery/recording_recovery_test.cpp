/*
 * Drives RecordingRecovery against a started engine harness. A recording is first noted as
 * unfinished in the journal; then a recovery is built over that journal, the harness log and the
 * engine. Begin starts a repair that runs off the test's thread, and its results come back through
 * the Qt event loop. Each test pumps that loop with RunUntilDone until the recovery stops. It then
 * checks the rows of kelvralog.html, the journal entries, the lines the engine's listener heard,
 * and the cycle's Repairing and Armed flags.
 */
#include "app/recovery/recording_recovery.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/text_format.h"
#include "tests/fakes/engine_harness.h"
#include "tests/fakes/heard_events.h"
#include "tests/recovery/avi_fixture.h"
#include "tests/support/files.h"

namespace orvantix::recovery::tests {
namespace {

namespace fs = std::filesystem;
using orvantix::tests::EngineHarness;
using testsupport::ReadText;
using testsupport::WriteText;

using Lines = orvantix::tests::HeardEvents;

class RecordingRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a folder holding this minimal kelvradft.html with its <!--DATA-->
    // line; the recording sits under the harness's video folder.
    WriteText(h.folder.Path() / "kelvradft.html", "<TABLE>\r\n<!--DATA-->\r\n</TABLE>\r\n");
    file = fs::path(h.VidPath()) / "121226-172721.avi";
  }
  // Notes the file as the engine does when its recording starts.
  void NoteUnfinished() {
    // RecordingStarting answers with an error text, empty on success; an ASSERT here only leaves
    // this helper, not the test.
    UnfinishedRecording r;
    r.file = file.string();
    r.startText = "12/12/26 17:27:21";
    r.startTime = std::chrono::system_clock::time_point(std::chrono::seconds(1797096441));
    r.camera = "Hall camera";
    r.threshold = 1.2f;
    ASSERT_EQ(journal.RecordingStarting(r), "");
  }
  static bool RunUntilDone(const RecordingRecovery& recovery) {
    // Polls for at most 20 s, handing the event loop 50 ms slices so results the recovery posts
    // get delivered; true only when the recovery stopped in time.
    const QDeadlineTimer deadline(20000);
    while (recovery.Running() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !recovery.Running();
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const std::string log = ReadText(h.folder.Path() / "kelvralog.html");
    // Each row runs from a <TR> to the next CR LF; when none follows, substr clamps and the row
    // runs to the end of the page.
    for (std::size_t at = log.find("<TR>"); at != std::string::npos; at = log.find("<TR>", at + 1))
      rows.push_back(log.substr(at, log.find("\r\n", at) - at));
    return rows;
  }

  EngineHarness h;
  fs::path file;
  // Declared after h, so the harness folder exists when the journal is built from it.
  JournalFile journal{h.folder.Path() / JournalFile::kFileName, "/config/Orvantix"};
  Lines out;
};

TEST_F(RecordingRecoveryTest, AKilledRecordingIsRepairedLoggedAndForgotten) {
  // Started with /START, so the engine arms itself once the repair is over, as checked below.
  Engine& engine = h.Start("/START");
  engine.AddListener(&out);
  // 50 frames; after the repair the file must carry an index.
  WriteUnfinishedAvi(file, 50, false);
  NoteUnfinished();
  {
    RecordingRecovery recovery(journal, h.log, engine);
    // Begin is true because the journal holds an entry whose file exists; from then on the cycle
    // reports Repairing.
    ASSERT_TRUE(recovery.Begin());
    EXPECT_TRUE(engine.Cycle().Repairing());
    // Loading the form while a repair runs must not arm the watch.
    engine.Form_Load();
    EXPECT_FALSE(engine.Cycle().Armed());
    ASSERT_TRUE(RunUntilDone(recovery));
  }
  // The recovery is gone by now, so its work must already be on disk.
  EXPECT_TRUE(ReadAvi(file).hasIndex);
  // 50 frames at 25 fps: it ended two seconds after it began.
  const std::string end =
      DateTimeText(std::chrono::system_clock::time_point(std::chrono::seconds(1797096441 + 2)));
  const std::vector<std::string> rows = Rows();
  // One row for the recording and one note row about the recovery.
  ASSERT_EQ(rows.size(), 2u);
  // The threshold 1.2f shows as " 1.2%" right-aligned, and the start text is the one given to the
  // journal.
  EXPECT_EQ(rows[0], "<TR><TD ALIGN=LEFT>12/12/26 17:27:21</TD><TD ALIGN=LEFT>" + end +
                         "</TD><TD ALIGN=LEFT>Hall camera</TD><TD ALIGN=RIGHT> 1.2%</TD><TD "
                         "ALIGN=LEFT><A HREF=\"file://" +
                         file.string() + "\">Play</A></TD></TR>");
  EXPECT_NE(rows[1].find("<TD ALIGN=LEFT COLSPAN=3>Recording recovered after an unexpected "
                         "stop: 121226-172721.avi</TD>"),
            std::string::npos)
      << rows[1];
  // A repaired recording is dropped from the journal, so a later start does not repair it again.
  EXPECT_TRUE(journal.Read().entries.empty());
  EXPECT_TRUE(out.Has("repairing recording " + file.string()));
  EXPECT_TRUE(out.Has("recording repaired: " + file.string() + " (50 frames, 2 s)"));
  // The /START of the command line switched the watch on once it was done.
  EXPECT_FALSE(engine.Cycle().Repairing());
  EXPECT_TRUE(engine.Cycle().Armed());

  // A second start finds nothing to do.
  RecordingRecovery again(journal, h.log, engine);
  // False with an empty journal, and no row is added.
  EXPECT_FALSE(again.Begin());
  EXPECT_EQ(Rows().size(), 2u);
  engine.Form_Unload();
}

TEST_F(RecordingRecoveryTest, EachOutcomeLeavesTheLogAndTheJournalAsItShould) {
  struct Case {
    const char* name;
    bool fileExists;
    RepairOutcome outcome;
    std::vector<std::string> rowTexts;  // found in the rows, in order
    bool keptInJournal;
    const char* line;  // the start of a line on standard error
  };
  // kNoFrames logs one note row and drops the entry. kFailed logs nothing and keeps the entry. A
  // missing file drops the entry without calling the repair, so its kRepaired outcome is never
  // used.
  const std::vector<Case> cases = {
      {"no readable frame",
       true,
       RepairOutcome::kNoFrames,
       {"Recording not recovered after an unexpected stop, no frame could be read: "
        "121226-172721.avi"},
       false,
       "recording not repaired: "},
      {"copy not written", true, RepairOutcome::kFailed, {}, true, "recording not repaired: "},
      {"file gone", false, RepairOutcome::kRepaired, {}, false, "unfinished recording "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same journal and listener serve every case, so the page and the file are removed before
    // each one.
    fs::remove(h.folder.Path() / "kelvralog.html");
    fs::remove(file);
    Engine& engine = h.Start();
    engine.AddListener(&out);
    if (c.fileExists) WriteText(file, "RIFF");
    NoteUnfinished();
    int repairs = 0;
    // The injected repair only counts its calls and reports the case's outcome with an error text.
    RecordingRecovery recovery(journal, h.log, engine,
                               [&](const fs::path&, const std::atomic<bool>&) {
                                 ++repairs;
                                 RepairResult result;
                                 result.outcome = c.outcome;
                                 result.error = "why";
                                 return result;
                               });
    // Begin only starts work when the noted file exists.
    EXPECT_EQ(recovery.Begin(), c.fileExists);
    ASSERT_TRUE(RunUntilDone(recovery));
    EXPECT_EQ(repairs, c.fileExists ? 1 : 0);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), c.rowTexts.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_NE(rows[i].find(c.rowTexts[i]), std::string::npos) << rows[i];
    EXPECT_EQ(journal.Read().entries.size(), c.keptInJournal ? 1u : 0u);
    EXPECT_TRUE(out.Has(c.line));
    EXPECT_FALSE(engine.Cycle().Repairing());
    if (c.keptInJournal) {
      // Marks the kept entry as logged before the next case notes the same file again; an empty
      // answer means success.
      ASSERT_EQ(journal.RecordingLogged(file.string()), "");
    }
  }
}

TEST_F(RecordingRecoveryTest, EndingWhileARepairRunsStopsItAndKeepsTheEntry) {
  Engine& engine = h.Start();
  engine.AddListener(&out);
  WriteText(file, "RIFF");
  NoteUnfinished();
  // Atomic because the repair runs on another thread while the test spins on it.
  std::atomic<bool> running{false};
  bool sawCancel = false;
  {
    RecordingRecovery recovery(journal, h.log, engine,
                               [&](const fs::path&, const std::atomic<bool>& cancel) {
                                 running = true;
                                 while (!cancel.load()) std::this_thread::yield();
                                 sawCancel = true;
                                 RepairResult result;
                                 result.outcome = RepairOutcome::kCancelled;
                                 return result;
                               });
    ASSERT_TRUE(recovery.Begin());
    while (!running.load()) std::this_thread::yield();
  }
  // sawCancel is read right after the scope, so the recovery's destructor raised the flag and
  // waited for the repair to return.
  EXPECT_TRUE(sawCancel);
  // A result posted meanwhile died with the recovery.
  QCoreApplication::processEvents();
  EXPECT_TRUE(Rows().empty());
  // A cancelled repair keeps the entry for the next start.
  EXPECT_EQ(journal.Read().entries.size(), 1u);
}

}  // namespace
}  // namespace orvantix::recovery::tests
