/*
 * Checks the one-line text events the engine sends to its listeners. A HeardEvents listener is
 * attached to the engine of a WatchTest fixture, and each test compares the collected lines after
 * driving the watch. The events covered are switching on and off, a recording's start, end or
 * failure, low disk space, mail outcomes, an unwritable activity log, camera loss and return, and
 * reports passed in by other parts of the program. The last test checks EventLines on its own: it
 * stamps each line with local time from a FakeClock and writes it whole to a stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/engine/event_lines.h"
#include "tests/fakes/heard_events.h"
#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

using std::chrono::seconds;

class JournalTest : public WatchTest {
 protected:
  void SetUp() override {
    WatchTest::SetUp();
    // The listener is attached after the base setup, so the lines begin with whatever happens from
    // here on.
    E().AddListener(&journal);
  }
  HeardEvents journal;
};

TEST_F(JournalTest, OneRecordingFromWatchOnToWatchOff) {
  SwitchOn();
  StartRecording();
  // The name is read before the clock moves. The end line must repeat the same file name with the
  // 12 s the fake clock advanced.
  const std::string file = S().OutFile;
  h.clock.Advance(seconds(12));
  M().mnuSuspend_Click();
  E().StartStop();
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"watch on", "recording started: " + file,
                                      "recording ended: " + file + " (12 s)", "watch off"}));
}

TEST_F(JournalTest, ARecordingThatNeverStartedEndsWithoutAnEndLine) {
  SwitchOn();
  // This makes the capture start on Timer2's tick fail. The journal must then say "recording
  // failed" and, later, no "recording ended" line.
  h.kelvra.failStartCapture = true;
  Frame(kMotion);
  Tick2();
  // The two lines are "watch on" and the failure.
  ASSERT_EQ(journal.lines.size(), 2u);
  // rfind with a start position of 0 only matches at the beginning, so this is a starts-with
  // check.
  EXPECT_EQ(journal.lines[1].rfind("recording failed: ", 0), 0u) << journal.lines[1];
  E().StartStop();
  EXPECT_EQ(journal.lines.back(), "watch off");
  EXPECT_EQ(journal.lines.size(), 3u);
}

TEST_F(JournalTest, LowDiskSpaceSaysHowMuchIsFreeAndWhatHappens) {
  // 7 MB is below the 20 MB the message names, so switching on is refused and produces a single
  // line with no "watch on".
  h.system.freeMB = 7;
  E().StartStop();
  ASSERT_EQ(journal.lines.size(), 1u);
  EXPECT_EQ(journal.lines[0], "low disk space: 7 MB free in " + S().VidPath +
                                  ", at least 20 MB needed; the watch stays off");

  h.system.freeMB = 100;
  SwitchOn();
  // Space that drops while the watch is armed is noticed on Timer1's tick. The low-space line
  // comes just before "watch off".
  h.system.freeMB = 3;
  Tick1();
  ASSERT_GE(journal.lines.size(), 2u);
  EXPECT_EQ(journal.lines[journal.lines.size() - 2],
            "low disk space: 3 MB free in " + S().VidPath +
                ", at least 20 MB needed; the watch is switched off");
  EXPECT_EQ(journal.lines.back(), "watch off");
}

TEST_F(JournalTest, MailOutcomeAndALogRowThatCannotBeWritten) {
  E().MailFinished(true, "");
  E().MailFinished(false, "Connection refused");
  EXPECT_EQ(journal.lines[0], "mail sent to " + S().EMail);
  EXPECT_EQ(journal.lines[1], "mail failed: Connection refused");

  // Without the log file, the row cannot be read back. The journal line carries the path and the
  // system's error text.
  std::filesystem::remove(h.folder.Path() / "kelvralog.html");
  E().AddLogEntry("start", "end", "/v/a.avi");
  ASSERT_EQ(journal.lines.size(), 3u);
  EXPECT_EQ(journal.lines[2], "activity log row not written: cannot read " +
                                  (h.folder.Path() / "kelvralog.html").string() +
                                  ": No such file or directory");
}

TEST_F(JournalTest, CameraLostAndBack) {
  E().StatusCallback(platform::capture::kStatusDeviceLost, "The stream ended");
  E().StatusCallback(platform::capture::kStatusDeviceRestored, "Camera back");
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"camera lost: The stream ended", "camera back"}));
}

TEST_F(JournalTest, OtherSubsystemsReportThroughTheEngine) {
  E().Report("remote console opened: 127.0.0.1");
  EXPECT_EQ(journal.lines, std::vector<std::string>{"remote console opened: 127.0.0.1"});
}

TEST(EventLines, TimestampedLinesWrittenWhole) {
  FakeClock clock;
  std::ostringstream out;
  EventLines journal(out, clock);
  journal.OnWatchEvent({WatchEventKind::kWatchOn});
  journal.Write("watch off");
  const std::string text = out.str();
  // "YYYY-MM-DD HH:MM:SS orvantix: watch on\n" twice, in local time.
  ASSERT_EQ(text.size(), 2 * 20 + std::string("orvantix: watch on\n").size() +
                             std::string("orvantix: watch off\n").size());
  // Index 4 is the dash after the year and index 10 is the space between date and time.
  EXPECT_EQ(text.substr(4, 1), "-");
  EXPECT_EQ(text.substr(10, 1), " ");
  EXPECT_EQ(text.substr(19, 20), " orvantix: watch on\n");
  EXPECT_EQ(text.substr(text.size() - 21), " orvantix: watch off\n");
}

}  // namespace
}  // namespace orvantix::tests
