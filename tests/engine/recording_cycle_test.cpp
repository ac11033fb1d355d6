/*
 * Drives the engine through the fake watch fixture and checks the recording cycle as the user sees
 * it. The checks cover the status panels, menu items, timers, the capture device's recorded calls,
 * the HTML log rows, the mailer and the trace file. Each test first arranges settings, then uses
 * fixture helpers to switch on, feed motion or calm frames, tick Timer1 and Timer2 and advance the
 * clock, and finally reads the results. Cases cover the variable and fixed recording rules, the
 * maximum length, mail conditions and outcomes, failed starts and writes, base refreshes, the
 * screen saver, overlay and the order of traced steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Adds mail settings, countdown and call-counting helpers to the watch fixture; mailer records
// each mail's start time so tests can check whether a mail began and for which recording.
class RecordingCycleTest : public WatchTest {
 protected:
  // Fills the three settings mail depends on; MailConditionsDecideSnapshotAndMail shows that
  // Notify must be exactly 1.
  void EnableMail() {
    S().Notify = 1;
    S().EMail = "watch@example.org";
    S().SMTPServer = "smtp.example.org";
  }
  // Lets the stop countdown run out and ticks once.
  void RunOutCountdown() {
    h.clock.Advance(seconds(S().RecordSeconds));
    Tick1();
  }
  // Counts capture-device calls equal to the whole string, such as StopCapture.
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(h.kelvra.calls.begin(), h.kelvra.calls.end(), call));
  }
  // StartCapture calls carry the file name after the word, so they are matched by prefix; attempts
  // that fail are counted too.
  int CapturesStarted() const {
    return static_cast<int>(
        std::count_if(h.kelvra.calls.begin(), h.kelvra.calls.end(),
                      [](const std::string& c) { return c.rfind("StartCapture", 0) == 0; }));
  }
  // Given to the engine with SetMailer; WithoutAMailerNoSnapshotAndNoMailRow shows that without
  // one, no still is taken and no mail is sent.
  RecordingMailer mailer;
};

// Every counter is set non-zero and a mail is arranged first, so the expectations show that
// switching on clears them all and releases the mail's hold.
TEST_F(RecordingCycleTest, SwitchingOnGoesToStandbyAndResetsTheCounters) {
  S().FrameCount = 7;
  S().BaseCount = 3;
  S().LastSize = 99;
  S().LastDeviation = 2.5f;
  S().RefreshRemaining = 12;
  S().BaseSize = 1234;
  ArrangeMailing();
  h.form.SetPanelText(5, "Overlay disabled");

  E().StartStop();
  EXPECT_TRUE(Cycle().Armed());
  EXPECT_FALSE(Cycle().Mailing());
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(Panel(5), "");
  EXPECT_TRUE(h.form.timer1.enabled);
  EXPECT_EQ(h.form.Item("mnuStart").caption, "&Stop");
  EXPECT_FALSE(h.form.Item("mnuTimer").visible);
  EXPECT_EQ(S().BaseSize, 0);
  EXPECT_EQ(S().FrameCount, 0);
  EXPECT_EQ(S().BaseCount, 0);
  EXPECT_EQ(S().LastSize, 0);
  EXPECT_EQ(S().LastDeviation, 0.0f);
  EXPECT_EQ(S().RefreshRemaining, 0);
  EXPECT_FALSE(h.form.statisticsVisible);

  // The second StartStop switches off again and also blanks panels 1 and 3.
  E().StartStop();
  EXPECT_FALSE(Cycle().Armed());
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(Panel(2), "OFF");
  EXPECT_EQ(Panel(3), "");
  EXPECT_FALSE(h.form.timer1.enabled);
  EXPECT_EQ(h.form.Item("mnuStart").caption, "&Start");
  EXPECT_TRUE(h.form.Item("mnuTimer").visible);
}

TEST_F(RecordingCycleTest, StatisticsFollowTheWatchWhenWanted) {
  h.form.Item("mnuStat").checked = true;
  E().StartStop();
  EXPECT_TRUE(h.form.statisticsVisible);
  E().StartStop();
  EXPECT_FALSE(h.form.statisticsVisible);
}

// 20 MB is the lowest free space that still switches on: 19.99 is refused, with LOW DISK SPACE
// shown in panel 5.
TEST_F(RecordingCycleTest, FreeSpaceBelowLowSpaceKeepsTheWatchOff) {
  const std::pair<double, bool> cases[] = {{0.0, false}, {19.99, false}, {20.0, true}};
  for (const auto& [freeMB, switchesOn] : cases) {
    SCOPED_TRACE(freeMB);
    h.system.freeMB = freeMB;
    // Panel 5 is cleared on each pass, so a message left by the previous case cannot pass for this
    // one.
    h.form.SetPanelText(5, "");
    E().StartStop();
    EXPECT_EQ(Cycle().Armed(), switchesOn);
    EXPECT_EQ(Panel(2), switchesOn ? "STANDBY" : "OFF");
    EXPECT_EQ(Panel(5), switchesOn ? "" : "LOW DISK SPACE");
    EXPECT_EQ(h.form.timer1.enabled, switchesOn);
    // Switches back off so the next case starts from off.
    if (Cycle().Armed()) E().StartStop();
  }
}

// Motion only decides the recording. The capture starts on the next Timer2 tick, which also
// disables Timer2.
TEST_F(RecordingCycleTest, MotionRecordsFromTheNextTimer2Tick) {
  SwitchOn();
  Frame(kMotion);
  EXPECT_EQ(Panel(2), "RECORDING");
  EXPECT_FALSE(h.kelvra.capturing);
  Tick2();
  EXPECT_FALSE(h.form.timer2.enabled);
  EXPECT_TRUE(h.kelvra.capturing);
  EXPECT_EQ(h.kelvra.calls.back(), "StartCapture " + S().OutFile);
  EXPECT_TRUE(h.kelvra.stills.empty());  // no mail wanted: no snapshot
}

TEST_F(RecordingCycleTest, VariableRuleEndsRecordSecondsAfterTheLastMotion) {
  SwitchOn();
  Run(seconds(5), kMotion);
  ASSERT_TRUE(h.kelvra.capturing);
  const std::string start = Panel(5);
  // Rounds the elapsed time down to a multiple of 200 ms, e.g. 5130 gives 5000, and takes that as
  // the time of the last motion frame.
  const std::int64_t lastMotion = elapsedMs_ - elapsedMs_ % 200;

  std::vector<std::string> countdown;
  // Polls every 250 ms and keeps each new panel 4 text; the 60 s guard stops the loop if the
  // capture never ends.
  while (h.kelvra.capturing && elapsedMs_ < 60000) {
    Run(milliseconds(250), kCalm);
    if (countdown.empty() || countdown.back() != Panel(4)) countdown.push_back(Panel(4));
  }
  const std::int64_t endedAfter = elapsedMs_ - lastMotion;
  // With RecordSeconds at 30, the end must fall 30 s after the last motion, within a 500 ms margin
  // for the polling steps.
  EXPECT_GE(endedAfter, 30000);
  EXPECT_LE(endedAfter, 30500);

  std::vector<std::string> expected;
  for (int s = 30; s >= 1; --s) expected.push_back(std::to_string(s) + " sec");
  expected.push_back("");
  // The countdown shows every whole second from 30 down to 1 and is blanked when the recording
  // ends.
  EXPECT_EQ(countdown, expected);

  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(Panel(5), "");
  EXPECT_FALSE(h.form.Item("mnuSuspend").enabled);
  EXPECT_EQ(Count("StopCapture"), 1);
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 1u);
  // The single log row holds the start time shown in panel 5 and a file link to the recorded file.
  EXPECT_NE(rows[0].find("<TD ALIGN=LEFT>" + start + "</TD>"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("file://" + S().OutFile), std::string::npos) << rows[0];
}

TEST_F(RecordingCycleTest, FixedRuleEndsAfterRecordSecondsAndWaitsForCalm) {
  M().mnuTimeType_Click(2);
  M().mnuRec_Click(1);  // 10 seconds
  SwitchOn();
  Run(milliseconds(250), kMotion);
  ASSERT_TRUE(h.kelvra.capturing);
  const std::int64_t captureStart = elapsedMs_;
  while (h.kelvra.capturing && elapsedMs_ < 60000) Run(milliseconds(50), kMotion);
  // Under steady motion the fixed rule still stops after 10 s, and the state becomes RECORDED,
  // awaiting calm, rather than STANDBY.
  const std::int64_t recorded = elapsedMs_ - captureStart;
  EXPECT_GE(recorded, 10000);
  EXPECT_LE(recorded, 10500);
  EXPECT_EQ(Panel(2), "RECORDED");
  EXPECT_TRUE(Cycle().AwaitCalm());

  Run(seconds(20), kMotion);  // motion goes on: no new recording
  EXPECT_EQ(CapturesStarted(), 1);
  EXPECT_EQ(Panel(2), "RECORDED");
  EXPECT_EQ(Panel(3), "Wait");

  // One calm frame ends the wait, and the next motion frame decides a new recording at once.
  Frame(kCalm);
  EXPECT_FALSE(Cycle().AwaitCalm());
  EXPECT_EQ(Panel(2), "STANDBY");
  Frame(kMotion);
  EXPECT_EQ(Panel(2), "RECORDING");
}

// The scene changes for good during a recording: every frame stays above
// the threshold against the old base.
class MaxRecordTest : public RecordingCycleTest {
 protected:
  // Stores MaxRecordSeconds as 60 in the settings store, under the CONFIG section.
  MaxRecordTest() { h.store.SaveSetting("Orvantix", "CONFIG", "MaxRecordSeconds", "60"); }
};

TEST_F(MaxRecordTest, LastingChangeEndsTheRecordingAndBecomesTheBase) {
  struct Case {
    std::int16_t timeType;
    std::int16_t recIndex;  // 6 = 5 minutes, longer than the limit
  };
  EnableMail();
  E().SetMailer(&mailer);
  // Under continuous motion the variable rule would never end, and the fixed rule at 5 minutes
  // would run past the limit; both must stop at 60 s.
  for (const Case c : {Case{1, 1}, Case{2, 6}}) {
    SCOPED_TRACE(c.timeType);
    M().mnuTimeType_Click(c.timeType);
    M().mnuRec_Click(c.recIndex);
    mailer.startTimes.clear();
    const std::size_t rowsBefore = LogRows().size();
    const int startsBefore = CapturesStarted();
    // The before values let the second case count only its own log row and its own capture start.
    Restart();
    Run(milliseconds(200), kMotion);
    Tick2();
    ASSERT_TRUE(h.kelvra.capturing);
    const std::int64_t started = elapsedMs_;
    while (h.kelvra.capturing && elapsedMs_ - started < 700000) Run(milliseconds(50), kMotion);
    const std::int64_t recorded = elapsedMs_ - started;
    // The loop advances in 50 ms steps, so the stop may come up to 250 ms before or 500 ms after
    // the 60 s limit.
    EXPECT_GE(recorded, 59750);
    EXPECT_LE(recorded, 60500);
    ASSERT_EQ(LogRows().size(), rowsBefore + 1);
    EXPECT_NE(LogRows().back().find(">Play</A>"), std::string::npos);
    ASSERT_EQ(mailer.startTimes.size(), 1u);
    // Finishes the mail so the watch is watching again before the check that the changed scene
    // starts nothing more.
    E().MailFinished(true, "");

    // The changed scene is the new base: it starts nothing more.
    Run(seconds(30), kMotion);
    EXPECT_EQ(S().BaseSize, kMotion);
    EXPECT_EQ(CapturesStarted(), startsBefore + 1);
    EXPECT_EQ(Panel(2), "STANDBY");
  }
}

TEST_F(RecordingCycleTest, NoLimitWhenMaxRecordSecondsIsZero) {
  // Zero turns the limit off: 700 s of motion keep the capture running.
  S().MaxRecordSeconds = 0;
  SwitchOn();
  StartRecording();
  Run(seconds(700), kMotion);
  EXPECT_TRUE(h.kelvra.capturing);
  EXPECT_EQ(Panel(2), "RECORDING");
}

// Suspending ends the capture and logs it, but sends no mail even with mail arranged.
TEST_F(RecordingCycleTest, SuspendFromTheMenuEndsAndLogsWithoutMail) {
  EnableMail();
  E().SetMailer(&mailer);
  SwitchOn();
  StartRecording();
  M().mnuSuspend_Click();
  EXPECT_FALSE(h.kelvra.capturing);
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_FALSE(h.form.Item("mnuSuspend").enabled);
  EXPECT_TRUE(h.form.timer1.enabled);
  EXPECT_TRUE(mailer.startTimes.empty());
  EXPECT_FALSE(Cycle().Mailing());
  EXPECT_EQ(LogRows().size(), 1u);
}

TEST_F(RecordingCycleTest, MailAfterTheCountdownThenBackByItsOutcome) {
  struct Case {
    int timeType;
    bool sent;
    const char* after;
    const char* row;
  };
  // The fixed rule (time type 2) keeps awaiting calm through the mail. A sent mail returns to
  // RECORDED, while a failed one shows STANDBY even though the calm wait remains.
  const Case cases[] = {
      {1, true, "STANDBY", "Mail sent to watch@example.org"},
      {2, true, "RECORDED", "Mail sent to watch@example.org"},
      {1, false, "STANDBY", "Error sending mail: 550 refused &lt;spam&gt;"},
      {2, false, "STANDBY", "Error sending mail: 550 refused &lt;spam&gt;"},
  };
  EnableMail();
  E().SetMailer(&mailer);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.timeType) + (c.sent ? " sent" : " failed"));
    M().mnuTimeType_Click(static_cast<std::int16_t>(c.timeType));
    Restart();
    StartRecording();
    // Panel 5 holds the recording's start text, which the mail must carry as its start time.
    const std::string start = Panel(5);
    Frame(kCalm);
    // The calm frame ends the motion; the countdown running out then ends the capture and starts
    // the mail, with Timer1 paused until it finishes.
    RunOutCountdown();

    EXPECT_FALSE(h.kelvra.capturing);
    EXPECT_EQ(Panel(2), "MAILING");
    EXPECT_TRUE(Cycle().Mailing());
    EXPECT_FALSE(h.form.timer1.enabled);
    ASSERT_FALSE(mailer.startTimes.empty());
    EXPECT_EQ(mailer.startTimes.back(), start);
    EXPECT_EQ(Cycle().AwaitCalm(), c.timeType == 2);

    // The error text reaches the log HTML-escaped, so <spam> is written as &lt;spam&gt;.
    E().MailFinished(c.sent, "550 refused <spam>");
    EXPECT_EQ(Panel(2), c.after);
    EXPECT_FALSE(Cycle().Mailing());
    EXPECT_TRUE(h.form.timer1.enabled);
    EXPECT_EQ(Cycle().AwaitCalm(), c.timeType == 2);
    const auto rows = LogRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.back().find(c.row), std::string::npos) << rows.back();
  }
}

// Mail settings alone are not enough: with no mailer set, no still is saved, the cycle returns to
// standby, and the row still has its Play link.
TEST_F(RecordingCycleTest, WithoutAMailerNoSnapshotAndNoMailRow) {
  EnableMail();
  SwitchOn();
  StartRecording();
  EXPECT_TRUE(h.kelvra.stills.empty());
  EXPECT_FALSE(std::filesystem::exists(h.VidPath() + "StillShot.dib"));
  Frame(kCalm);
  RunOutCountdown();
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_FALSE(Cycle().Mailing());
  EXPECT_TRUE(h.form.timer1.enabled);
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find(">Play</A>"), std::string::npos);
}

TEST_F(RecordingCycleTest, MailConditionsDecideSnapshotAndMail) {
  struct Case {
    int notify;
    const char* email;
    const char* server;
    bool mail;
  };
  // Only Notify equal to 1, with a non-blank address and a non-blank server, leads to a mail.
  // Strings of blanks count as empty, and Notify 2 mails nothing.
  const Case cases[] = {
      {1, "watch@example.org", "smtp.example.org", true},
      {0, "watch@example.org", "smtp.example.org", false},
      {1, "   ", "smtp.example.org", false},
      {1, "watch@example.org", "  ", false},
      {1, "", "smtp.example.org", false},
      {2, "watch@example.org", "smtp.example.org", false},
  };
  E().SetMailer(&mailer);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.notify) + " '" + c.email + "' '" + c.server + "'");
    S().Notify = c.notify;
    S().EMail = c.email;
    S().SMTPServer = c.server;
    h.kelvra.stills.clear();
    mailer.startTimes.clear();
    Restart();
    StartRecording();
    // A recording that will be mailed saves one still, StillShot.dib in the video folder, and
    // stores its path in SnapshotDib.
    EXPECT_EQ(h.kelvra.stills, c.mail ? std::vector<std::string>{h.VidPath() + "StillShot.dib"}
                                      : std::vector<std::string>{});
    if (c.mail) {
      EXPECT_EQ(S().SnapshotDib, h.VidPath() + "StillShot.dib");
    }
    Frame(kCalm);
    RunOutCountdown();
    EXPECT_EQ(mailer.startTimes.size(), c.mail ? 1u : 0u);
    // Finishes a started mail so the next case does not begin with a mail under way.
    if (Cycle().Mailing()) E().MailFinished(true, "");
  }
}

class NoMailTest : public RecordingCycleTest {
 protected:
  // This command line suppresses mail whatever the settings say.
  NoMailTest() { commandLine_ = "x/nOmAiLx"; }
};

TEST_F(NoMailTest, NoSnapshotAndNoMailWhateverNotifySays) {
  EnableMail();
  E().SetMailer(&mailer);
  SwitchOn();
  StartRecording();
  EXPECT_TRUE(h.kelvra.stills.empty());
  Frame(kCalm);
  RunOutCountdown();
  EXPECT_TRUE(mailer.startTimes.empty());
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_TRUE(h.form.timer1.enabled);
}

TEST_F(RecordingCycleTest, FailedSnapshotLeavesNoOldPictureAndStillRecords) {
  EnableMail();
  E().SetMailer(&mailer);
  const std::filesystem::path old = h.VidPath() + "StillShot.dib";
  // An earlier still is left on disk to show that the failed snapshot still leaves no older
  // picture behind.
  std::ofstream(old) << "an earlier recording's frame";
  h.kelvra.failSaveFrameDib = true;
  SwitchOn();
  StartRecording();
  EXPECT_FALSE(std::filesystem::exists(old));
  // A failed snapshot does not stop the recording.
  EXPECT_EQ(Panel(2), "RECORDING");
}

// Switching off mid-recording stops and logs the capture and clears the countdown in panel 4, but
// mails nothing.
TEST_F(RecordingCycleTest, SwitchingOffDuringARecordingLogsItAndSendsNoMail) {
  EnableMail();
  E().SetMailer(&mailer);
  SwitchOn();
  StartRecording();
  Frame(kCalm);
  E().StartStop();
  EXPECT_FALSE(h.kelvra.capturing);
  EXPECT_EQ(Panel(2), "OFF");
  EXPECT_EQ(Panel(4), "");
  EXPECT_FALSE(h.form.Item("mnuSuspend").enabled);
  EXPECT_TRUE(mailer.startTimes.empty());
  EXPECT_EQ(LogRows().size(), 1u);
}

// Switching off between the decision and the Timer2 tick disables Timer2, so a late tick starts no
// capture.
TEST_F(RecordingCycleTest, SwitchingOffBeforeTheCaptureBeganCancelsIt) {
  SwitchOn();
  Frame(kMotion);
  E().StartStop();
  EXPECT_FALSE(h.form.timer2.enabled);
  Tick2();
  EXPECT_EQ(CapturesStarted(), 0);
  EXPECT_EQ(Panel(2), "OFF");
  EXPECT_EQ(LogRows().size(), 1u);  // a decided recording is logged, started or not
}

// A suspend in the same gap cancels the start as well, but leaves the watch in STANDBY rather than
// off.
TEST_F(RecordingCycleTest, SuspendBeforeTheCaptureBeganCancelsIt) {
  SwitchOn();
  Frame(kMotion);
  M().mnuSuspend_Click();
  EXPECT_FALSE(h.form.timer2.enabled);
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(CapturesStarted(), 0);
}

// Free space falling below the limit on a Timer1 tick ends the running capture, logs it, and
// switches off with the reason in panel 5.
TEST_F(RecordingCycleTest, LowSpaceWhileArmedSwitchesOffAndSaysWhy) {
  SwitchOn();
  StartRecording();
  h.system.freeMB = 5;
  Tick1();
  EXPECT_FALSE(Cycle().Armed());
  EXPECT_FALSE(h.kelvra.capturing);
  EXPECT_FALSE(h.form.timer1.enabled);
  EXPECT_EQ(Panel(2), "OFF");
  EXPECT_EQ(Panel(5), "LOW DISK SPACE");
  EXPECT_EQ(LogRows().size(), 1u);
}

// With overlay hardware and a capture that cannot be created, the watch returns to standby with
// preview back on and overlay off. It logs nothing and keeps watching.
TEST_F(RecordingCycleTest, CaptureThatCannotStartLeavesAConsistentStandby) {
  h.kelvra.hasOverlay = true;
  h.kelvra.failStartCapture = true;
  SwitchOn();
  Frame(kMotion);
  // The file name is read before the tick because the failure message names it.
  const std::string file = h.kelvra.captureFile;
  Tick2();
  EXPECT_FALSE(h.kelvra.capturing);
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(Panel(5), "Recording failed: cannot create " + file);
  EXPECT_FALSE(h.form.Item("mnuSuspend").enabled);
  EXPECT_FALSE(h.kelvra.overlay);
  EXPECT_TRUE(h.kelvra.preview);

  Run(seconds(2), kCalm);  // the watch goes on, nothing to end
  EXPECT_TRUE(Cycle().Armed());
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_TRUE(LogRows().empty());

  // Once the failure clears and ten seconds have passed, motion records again.
  h.kelvra.failStartCapture = false;
  h.clock.Advance(seconds(10));
  StartRecording();
  EXPECT_EQ(Panel(2), "RECORDING");
}

// With 25 s of motion, starts are tried at 0, 10 and 20 s; each failure message stays in panel 5
// and no row is logged.
TEST_F(RecordingCycleTest, FailedStartIsRetriedEveryTenSecondsAndStaysInView) {
  h.kelvra.failStartCapture = true;
  SwitchOn();
  for (int step = 0; step < 100; ++step) {  // 25 s of motion
    Run(milliseconds(250), kMotion);
    if (CapturesStarted() > 0) {
      EXPECT_EQ(Panel(5).rfind("Recording failed: cannot create ", 0), 0u) << Panel(5);
    }
  }
  EXPECT_EQ(CapturesStarted(), 3);  // at 0, 10 and 20 s
  EXPECT_TRUE(LogRows().empty());

  h.kelvra.failStartCapture = false;
  // Ten more seconds reach the fourth attempt at 30 s, which succeeds and puts the start text back
  // in panel 5.
  Run(seconds(10), kMotion);
  EXPECT_EQ(CapturesStarted(), 4);
  EXPECT_TRUE(h.kelvra.capturing);
  EXPECT_EQ(Panel(5), S().RecordStartText);
  EXPECT_EQ(Panel(2), "RECORDING");
}

TEST_F(RecordingCycleTest, CaptureThatFailsWritingIsLoggedByWhatItLeft) {
  struct Case {
    const char* name;
    std::uint64_t frames;
    const char* contents;  // of the file the capture left
    bool kept;
  };
  // A file with content is kept and logged with its Play link. An empty file is removed and its
  // row gives the failure instead, however many frames were encoded.
  const Case cases[] = {
      {"no frames", 0, "", false},
      {"frames encoded, none on disk", 5, "", false},
      {"part of a file", 12, "RIFF....AVI LIST", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    S().RecordingFailure.clear();
    const std::size_t rowsBefore = LogRows().size();
    StartRecording();
    const std::string file = S().OutFile;
    // Writes what the failed capture left, under the recording's own name.
    std::ofstream(file, std::ios::binary) << c.contents;
    h.kelvra.FailWriting("No space left on device", c.frames);
    Frame(kMotion);  // before the tick that notices: it must not start anew
    EXPECT_EQ(S().OutFile, file);
    Tick1();
    EXPECT_EQ(Panel(2), "STANDBY");
    EXPECT_EQ(Panel(5), "Recording failed: No space left on device");
    EXPECT_EQ(std::filesystem::exists(file), c.kept);
    const auto rows = LogRows();
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    if (c.kept) {
      EXPECT_NE(rows.back().find(">Play</A>"), std::string::npos) << rows.back();
    } else {
      EXPECT_EQ(rows.back().find("Play"), std::string::npos) << rows.back();
      EXPECT_NE(rows.back().find("Recording failed: No space left on device"), std::string::npos)
          << rows.back();
    }

    // No new start for ten seconds, the reason staying in view.
    const int starts = CapturesStarted();
    // The hold ends between 9.75 s and 10.25 s after the failure, so the first run starts nothing
    // and the second starts exactly one capture.
    Run(milliseconds(9750), kMotion);
    EXPECT_EQ(CapturesStarted(), starts);
    EXPECT_EQ(Panel(5), "Recording failed: No space left on device");
    Run(milliseconds(500), kMotion);
    EXPECT_EQ(CapturesStarted(), starts + 1);
  }
}

TEST_F(RecordingCycleTest, WriteFailureReportedWhileTheRecordingEndsHoldsBackTheNextStart) {
  SwitchOn();
  StartRecording();
  Frame(kMotion);
  bool reported = false;
  // SetPumpMessages runs this hook whenever the engine pumps messages; it sends the capture error
  // once, and only after capturing has ended.
  E().SetPumpMessages([&] {
    // The failure's report was still queued when the capture stopped.
    if (h.kelvra.capturing || reported) return;
    reported = true;
    E().StatusCallback(platform::capture::kStatusCaptureError, "disk full");
  });
  // Ends the capture from the device's side, so the next Timer1 tick finds it stopped.
  h.kelvra.capturing = false;
  Tick1();
  EXPECT_EQ(Panel(5), "Recording failed: disk full");
  const int starts = CapturesStarted();
  Run(seconds(5), kMotion);
  // The late error still holds back new starts through the following 5 s of motion.
  EXPECT_EQ(CapturesStarted(), starts);
}

TEST_F(RecordingCycleTest, TakenFileNameGetsANumber) {
  SwitchOn();
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {  // all within one second
    StartRecording();
    names.push_back(S().OutFile);
    std::ofstream(S().OutFile) << "recorded";
    M().mnuSuspend_Click();
  }
  // Dropping the 4-character .avi extension gives the stem; the second and third names add -1 and
  // -2 before the extension.
  const std::string stem = names[0].substr(0, names[0].size() - 4);
  EXPECT_EQ(names, (std::vector<std::string>{stem + ".avi", stem + "-1.avi", stem + "-2.avi"}));
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(rows[i].find(names[i]), std::string::npos);
}

// A capture that stops by itself ends the recording with that reason and one log row. A further
// tick logs nothing more, and the watch stays armed.
TEST_F(RecordingCycleTest, CaptureThatEndedByItselfEndsTheRecording) {
  SwitchOn();
  StartRecording();
  Frame(kCalm);
  h.kelvra.capturing = false;  // the device went away
  Tick1();
  EXPECT_EQ(Panel(2), "STANDBY");
  EXPECT_EQ(Panel(5), "Recording ended: the capture stopped");
  EXPECT_FALSE(h.form.Item("mnuSuspend").enabled);
  EXPECT_EQ(LogRows().size(), 1u);
  Tick1();
  EXPECT_EQ(LogRows().size(), 1u);
  EXPECT_TRUE(Cycle().Armed());
}

TEST_F(RecordingCycleTest, MotionWhileAFixedRecordingEndsStartsNothing) {
  M().mnuTimeType_Click(2);
  SwitchOn();
  StartRecording();
  Frame(kMotion);
  bool pumping = false;
  bool deliver = false;
  // While the fixed recording stops, the hook feeds one more motion frame, with pumping guarding
  // against re-entry; that frame must start nothing while calm is awaited.
  E().SetPumpMessages([&] {
    if (!deliver || pumping) return;
    pumping = true;
    Frame(kMotion);  // a frame that was queued when the capture stopped
    pumping = false;
  });
  deliver = true;
  RunOutCountdown();
  deliver = false;
  EXPECT_EQ(Panel(2), "RECORDED");
  EXPECT_TRUE(Cycle().AwaitCalm());
  EXPECT_FALSE(h.form.timer2.enabled);
  EXPECT_FALSE(h.form.Item("mnuSuspend").enabled);
  EXPECT_EQ(CapturesStarted(), 1);
}

TEST_F(RecordingCycleTest, SwitchedOffWhileTheRecordingEndsMeansNoMail) {
  EnableMail();
  E().SetMailer(&mailer);
  SwitchOn();
  StartRecording();
  Frame(kCalm);
  bool once = true;
  // Switches off once, from inside the message pump, after the capture has stopped and before the
  // mail would begin.
  E().SetPumpMessages([&] {
    if (once && !h.kelvra.capturing) {
      once = false;
      E().StartStop();
    }
  });
  RunOutCountdown();
  EXPECT_FALSE(Cycle().Armed());
  EXPECT_EQ(Panel(2), "OFF");
  EXPECT_FALSE(Cycle().Mailing());
  EXPECT_TRUE(mailer.startTimes.empty());
  EXPECT_FALSE(h.form.timer1.enabled);
  EXPECT_EQ(LogRows().size(), 1u);
}

// The state word after a mail tells the watch, not the mail's outcome: OFF
// for a watch switched off meanwhile, where the outcome alone would say
// STANDBY.
TEST_F(RecordingCycleTest, MailFinishingAfterTheWatchChangedKeepsItsState) {
  EnableMail();
  E().SetMailer(&mailer);
  SwitchOn();
  StartRecording();
  Frame(kCalm);
  RunOutCountdown();
  ASSERT_TRUE(Cycle().Mailing());

  E().StartStop();  // off while the mail is under way
  E().MailFinished(true, "");
  EXPECT_EQ(Panel(2), "OFF");
  EXPECT_FALSE(h.form.timer1.enabled);

  SwitchOn();  // a second mail; off and on again; a new recording begins
  StartRecording();
  Frame(kCalm);
  RunOutCountdown();
  ASSERT_TRUE(Cycle().Mailing());
  E().StartStop();
  SwitchOn();
  StartRecording();
  // A mail that finishes after the watch went off and on again leaves the new recording's state
  // and Timer1 as they are.
  E().MailFinished(false, "timeout");
  EXPECT_EQ(Panel(2), "RECORDING");
  EXPECT_TRUE(h.form.timer1.enabled);
}

TEST_F(RecordingCycleTest, Panel3ShowsTheRefreshCountdownOrWait) {
  struct Case {
    bool capturing;
    bool suspendRefresh;
    bool awaitCalm;
    std::int16_t refreshSeconds;
    bool haveBase;
    const char* panel3;
  };
  // Panel 3 says Wait while calm is awaited, or while a capture runs with SuspendRefresh on. It is
  // blank when RefreshSeconds is 0 or there is no base, and otherwise counts down RefreshSeconds.
  const Case cases[] = {
      {false, true, false, 60, true, "60 sec"}, {true, true, false, 60, true, "Wait"},
      {true, false, false, 60, true, "60 sec"}, {false, true, true, 60, true, "Wait"},
      {true, true, false, 0, true, ""},         {false, true, false, 60, false, ""},
      {false, false, true, 60, true, "Wait"},
  };
  for (const Case& c : cases) {
    // The case's index in the array labels any failure.
    SCOPED_TRACE(&c - cases);
    Restart();
    h.kelvra.capturing = c.capturing;
    S().SuspendRefresh = c.suspendRefresh;
    if (c.awaitCalm) ArrangeAwaitCalm();
    S().RefreshSeconds = c.refreshSeconds;
    if (!c.haveBase) S().BaseSize = 0;
    Tick1();
    EXPECT_EQ(Panel(3), c.panel3);
    // Reset so the next Restart does not find a capture running.
    h.kelvra.capturing = false;
  }
}

TEST_F(RecordingCycleTest, BaseIsRefreshedWhenItsTimeRunsOut) {
  SwitchOn();  // refresh every 60 s
  // 30 s of base frames leave 30 s of the 60 s refresh.
  Run(seconds(30), kBase);
  EXPECT_EQ(Panel(3), "30 sec");
  EXPECT_EQ(S().RefreshRemaining, 30);
  // The extra 200 ms past the due time lets a frame arrive after the refresh, and that calm frame
  // becomes the second base.
  Run(seconds(30) + milliseconds(200), kCalm);
  EXPECT_EQ(S().BaseCount, 2);
  EXPECT_EQ(S().BaseSize, kCalm);
  Tick1();
  // The next tick shows the countdown restarted at 60 s.
  EXPECT_EQ(Panel(3), "60 sec");
}

TEST_F(RecordingCycleTest, RefreshDueDuringARecordingWaitsForItsEnd) {
  SwitchOn();
  StartRecording();
  // 90 s of motion pass the 60 s refresh, but the base is kept while the capture runs.
  Run(seconds(90), kMotion);
  EXPECT_EQ(S().BaseCount, 1);
  EXPECT_EQ(Panel(3), "Wait");
  while (h.kelvra.capturing && elapsedMs_ < 200000) Run(milliseconds(250), kCalm);
  // Once the capture has ended, one more 200 ms of calm lets the delayed refresh take the new
  // base.
  Run(milliseconds(200), kCalm);
  EXPECT_EQ(S().BaseCount, 2);
}

TEST_F(RecordingCycleTest, WithoutSuspendRefreshTheBaseIsRefreshedWhileRecording) {
  // The click turns SuspendRefresh off, as the assert confirms, so the 60 s refresh then happens
  // during the capture.
  M().mnuSuspendRefresh_Click();
  ASSERT_FALSE(S().SuspendRefresh);
  SwitchOn();
  StartRecording();
  Run(seconds(61), kMotion);
  EXPECT_TRUE(h.kelvra.capturing);
  EXPECT_EQ(S().BaseCount, 2);
}

TEST_F(RecordingCycleTest, NeverRefreshKeepsTheBase) {
  // With refresh menu entry 7, five hours pass without a refresh: panel 3 is blank and the first
  // base stays.
  M().mnuRefresh_Click(7);
  SwitchOn();
  h.clock.Advance(std::chrono::hours(5));
  Tick1();
  EXPECT_EQ(Panel(3), "");
  Frame(kCalm);
  EXPECT_EQ(S().BaseCount, 1);
  EXPECT_EQ(S().BaseSize, kBase);
}

TEST_F(RecordingCycleTest, RefreshCountdownFarOverdueStaysInRange) {
  SwitchOn();
  h.clock.Advance(std::chrono::hours(24));  // e.g. the host slept
  Tick1();
  EXPECT_EQ(S().BaseSize, 0);
  // A day overdue, the base is dropped and the remaining seconds stop at -32768, the lowest 16-bit
  // value, instead of wrapping.
  EXPECT_EQ(S().RefreshRemaining, -32768);
}

TEST_F(RecordingCycleTest, ScreenSaverStartsWithTheWatch) {
  struct Case {
    const char* saver;
    const char* folder;
    std::vector<std::string> opened;
  };
  // A saver is opened as folder plus name plus .scr. An empty name, a name starting with three
  // dashes and a space, or an unknown folder opens nothing, while three dashes followed directly
  // by a letter still open.
  const Case cases[] = {
      {"Mystify", "/savers/", {"/savers/Mystify.scr"}},
      {"", "/savers/", {}},
      {"--- (None) ---", "/savers/", {}},
      {"--- ", "/savers/", {}},
      {"---Bubbles", "/savers/", {"/savers/---Bubbles.scr"}},
      {"Mystify", "", {}},  // no saver folder known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saver);
    S().SAVER = c.saver;
    h.system.systemFolder = c.folder;
    h.system.opened.clear();
    E().StartStop();
    EXPECT_EQ(h.system.opened, c.opened);
    E().StartStop();
    EXPECT_EQ(h.system.opened, c.opened);  // only when switching on
  }
}

TEST_F(RecordingCycleTest, OverlayDuringTheCaptureWhenPossibleAndAllowed) {
  struct Case {
    bool hasOverlay;
    bool noOverlay;
    std::vector<std::string> atStart;
    std::vector<std::string> atEnd;
  };
  // Only with overlay hardware and NoOverlay off does the capture switch preview off and overlay
  // on; the end of the capture undoes both in reverse order.
  const Case cases[] = {
      {true, false, {"Preview off", "Overlay on"}, {"Overlay off", "Preview on"}},
      {true, true, {}, {}},
      {false, false, {}, {}},
  };
  // Keeps only the Overlay and Preview calls and clears the call list, so each check sees only
  // what happened since the previous one.
  auto displayCalls = [this] {
    std::vector<std::string> calls;
    for (const auto& c : h.kelvra.calls)
      if (c.rfind("Overlay", 0) == 0 || c.rfind("Preview", 0) == 0) calls.push_back(c);
    h.kelvra.calls.clear();
    return calls;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    h.kelvra.hasOverlay = c.hasOverlay;
    S().NoOverlay = c.noOverlay;
    Restart();
    h.kelvra.calls.clear();
    StartRecording();
    EXPECT_EQ(displayCalls(), c.atStart);
    M().mnuSuspend_Click();
    EXPECT_EQ(displayCalls(), c.atEnd);
  }
}

class TracedCycleTest : public RecordingCycleTest {
 protected:
  // /DEBUG makes the engine write the trace file that TraceSteps reads.
  TracedCycleTest() { commandLine_ = "/DEBUG"; }

  // "context - step" of each trace line from the line `from` on.
  std::vector<std::string> TraceSteps(std::size_t from) const {
    std::ifstream in(h.TracePath(), std::ios::binary);
    std::vector<std::string> steps;
    std::string line;
    for (std::size_t n = 0; std::getline(in, line); ++n) {
      if (n < from) continue;
      // Strips the carriage return from CRLF lines.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Drops everything up to the first " - ", keeping context and step; a line without that
      // separator is kept whole.
      const auto first = line.find(" - ");
      steps.push_back(first == std::string::npos ? line : line.substr(first + 3));
    }
    return steps;
  }
};

TEST_F(TracedCycleTest, OneRecordingTracesEveryStepInOrder) {
  // Counts the lines already written, so only this test's steps are compared.
  const std::size_t from = TraceSteps(0).size();
  SwitchOn();
  Frame(kMotion);
  Tick2();
  Frame(kCalm);
  RunOutCountdown();
  const std::vector<std::string> measure = {"Frame_Handler - Step 1", "Frame_Handler - Step 2",
                                            "Frame_Handler - Step 3", "Frame_Handler - Step 4"};
  std::vector<std::string> expected = {"Start - Step 1", "Start - Step 2", "Start - Step 3",
                                       "Frame_Callback - Begin"};
  expected.insert(expected.end(), measure.begin(), measure.end());
  expected.push_back("Frame_Callback - End");
  expected.push_back("Frame_Callback - Begin");
  expected.insert(expected.end(), measure.begin(), measure.end());
  // The motion frame decides the recording and names its file inside the frame callback. Timer2
  // then traces no Step 2, since no mail is wanted.
  expected.insert(expected.end(), {"Frame_Handler - Initiate Start", "Frame_Handler - Set outfile",
                                   "Frame_Callback - End", "Timer_2 - Step 1", "Timer_2 - Step 3",
                                   "Timer_2 - Step 4", "Stream_Callback - Begin"});
  expected.insert(expected.end(), measure.begin(), measure.end());
  // The calm frame starts the stop countdown. Timer1 later runs Suspend's four steps, then checks
  // for a new base and for low space.
  expected.insert(expected.end(),
                  {"Frame_Handler - Initiate Stop (variable recording time)",
                   "Stream_Callback - End", "Timer_1 - Countdown ending period", "Suspend - Step 1",
                   "Suspend - Step 2", "Suspend - Step 3", "Suspend - Step 4",
                   "Timer_1 - Check new base", "Timer_1 - Check low space"});
  EXPECT_EQ(TraceSteps(from), expected);
}

TEST_F(TracedCycleTest, FailuresAreTraced) {
  EnableMail();
  E().SetMailer(&mailer);
  h.kelvra.failSaveFrameDib = true;
  h.kelvra.failStartCapture = true;
  SwitchOn();
  Frame(kMotion);
  // Counted after the frame, so only Timer2's steps are compared.
  const std::size_t from = TraceSteps(0).size();
  Tick2();
  // The snapshot is tried because mail is wanted; both failures are traced, and the last line
  // names the file that could not be created.
  const std::vector<std::string> expected = {
      "Timer_2 - Step 1",
      "Timer_2 - Step 2 (Snapshot)",
      "Timer_2 - Snapshot failed: no frame",
      "Timer_2 - Step 3",
      "Timer_2 - Step 4",
      "Timer_2 - Recording failed: cannot create " + S().OutFile};
  EXPECT_EQ(TraceSteps(from), expected);
}

TEST_F(TracedCycleTest, SwitchingOffTracesItsSteps) {
  SwitchOn();
  const std::size_t from = TraceSteps(0).size();
  E().StartStop();
  // Switching off from standby traces three steps.
  const std::vector<std::string> expected = {"Stop - Step 1", "Stop - Step 2", "Stop - Step 3"};
  EXPECT_EQ(TraceSteps(from), expected);
}

}  // namespace
}  // namespace orvantix::tests
