// The mail after a recording, through the real mail control loaded by
// identifier, against scripted SMTP servers on 127.0.0.1 and the engine on
// fakes.
#include "app/notify/notification_mailer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <fstream>
#include <memory>

#include "app/engine/state_words.h"
#include "tests/fakes/engine_harness.h"
#include "tests/support/loopback_client.h"
#include "tests/tarnix/mail_text.h"
#include "tests/tarnix/pelmora_fixture.h"
#include "tests/tarnix/scripted_smtp_server.h"

namespace orvantix::tests {
namespace {

using testsupport::ScriptedSmtpServer;
using testsupport::SmtpScript;
namespace automation = platform::automation;

// This address is both the recipient and, as the mail-from check shows, the sender of each mail.
constexpr const char* kAddress = "watch@example.org";
// This text is passed to MailRecording as the recording's start and must reappear unchanged in the
// body.
constexpr const char* kStartText = "28.05.2002 22:15:03";

// Runs pending Qt events for up to 10 ms. The engine is given it as its pump, and the tests call
// it while a mail is under way.
void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

// Used where a connection must be refused, since nothing is expected to listen on the port
// returned.
std::uint16_t ClosedPort() { return static_cast<std::uint16_t>(testsupport::FreePort()); }

// An empty activity log: rows go where the marker stands.
void ResetLog(const ActivityLog& log) {
  // trunc drops the rows of earlier mails, so each count of log rows covers only what follows the
  // reset.
  std::ofstream(log.LogPath(), std::ios::binary | std::ios::trunc)
      << "<HTML>\r\n<TABLE>\r\n<!--DATA-->\r\n</TABLE>\r\n</HTML>\r\n";
}

std::string Local(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// The text part of a mail, decoded.
std::string BodyText(const std::string& mail) {
  // Returns an empty string when the mail has no quoted-printable part, or when the part has no
  // blank line ending its headers.
  const auto part = mail.find("quoted-printable");
  if (part == std::string::npos) return {};
  const auto start = mail.find("\r\n\r\n", part);
  if (start == std::string::npos) return {};
  const auto end = mail.find("\r\n--", start);
  // The text runs from after the blank line to the next boundary line; if none is found, substr
  // takes the rest of the mail.
  return testsupport::DecodeQuotedPrintable(mail.substr(start + 4, end - start - 4));
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on from the next character, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An engine on fakes with the mailer and the control collection of the
// main window, brought to the point where a recording has ended.
class NotificationMailerTest : public ::testing::Test {
 protected:
  // The engine is started, given its pump and loaded, and the log is emptied, all before the
  // mailer is created and handed to the engine.
  NotificationMailerTest() {
    Engine& engine = h.Start();
    engine.SetPumpMessages(&Pump);
    engine.Form_Load();
    ResetLog(h.log);
    mailer = std::make_unique<NotificationMailer>(engine, controls);
    engine.SetMailer(mailer.get());
  }
  ~NotificationMailerTest() override {
    // The engine is detached first, so it never keeps a pointer to the mailer after mailer.reset
    // destroys it.
    h.engine->SetMailer(nullptr);
    mailer.reset();
  }

  EngineState& S() { return h.engine->StateForTesting(); }
  const RecordingCycle& Cycle() const { return h.engine->Cycle(); }
  // The watch on between two recordings, RECORDED awaiting calm or not,
  // without the recording before.
  void ArrangeBetweenRecordings(bool awaitCalm = false) {
    // kAwaitCalm stands for RECORDED while awaiting calm; anything else arranges STANDBY.
    h.engine->ArrangeForTesting(awaitCalm ? RecordingCycle::Phase::kAwaitCalm
                                          : RecordingCycle::Phase::kStandby);
  }

  void WriteSnapshot(int width = 64, int height = 48) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 160));
    // The path is set before saving, so the mailer finds the snapshot where the engine's state
    // says it is.
    S().SnapshotDib = h.VidPath() + "StillShot.dib";
    ASSERT_TRUE(picture.save(QString::fromStdString(S().SnapshotDib), "BMP"));
  }

  // As the watch calls it when a recording has ended; returns once the
  // mail is through.
  void MailAfterRecording(const std::string& server, int timeType = 1) {
    // TimeType 2 goes with the await-calm phase; after a sent mail the state panel shows RECORDED
    // for it and STANDBY for TimeType 1.
    ArrangeBetweenRecordings(timeType == 2);
    S().Notify = 1;
    S().EMail = kAddress;
    S().SMTPServer = server;
    S().TimeType = static_cast<std::int16_t>(timeType);
    h.engine->MailRecording(kStartText);
    // The panels are read right after MailRecording returns, while the mail is still under way.
    panelsWhileMailing = {h.form.PanelText(1), h.form.PanelText(2), h.form.PanelText(3)};
    // Pumping stops after at most 1000 rounds of up to 10 ms each; callers then assert that
    // Mailing has cleared, so a hang fails instead of blocking.
    for (int i = 0; i < 1000 && h.engine->Cycle().Mailing(); ++i) Pump();
  }

  std::string Log() const { return h.ReadFile(h.log.LogPath()); }

  EngineHarness h;
  // The mailer puts the control into this collection while mailing; the tests expect the
  // collection to be empty again afterwards.
  automation::ControlCollection controls{testsupport::TestRegistry()};
  std::unique_ptr<NotificationMailer> mailer;
  std::vector<std::string> panelsWhileMailing;
};

TEST_F(NotificationMailerTest, ASentMailReturnsToTheStateOfItsStopRule) {
  struct Case {
    int timeType;
    const char* state;
  } const cases[] = {{1, state_word::kStandby}, {2, state_word::kRecorded}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeType);
    ScriptedSmtpServer server;
    WriteSnapshot();
    MailAfterRecording(Local(server.Port()), c.timeType);
    // While mailing, only the middle panel changes; the other two show "n/a".
    EXPECT_EQ(panelsWhileMailing, (std::vector<std::string>{"n/a", "MAILING", "n/a"}));
    ASSERT_FALSE(Cycle().Mailing());
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(h.form.PanelText(kPanelState), c.state);
    EXPECT_TRUE(h.form.Timer1().Enabled());
    // Removed from the collection, yet still held until the next mail.
    EXPECT_EQ(controls.Count(), 0u);
    // The mailer still holds the control after it has left the collection.
    EXPECT_NE(mailer->SMTP(), nullptr);
  }
  // The log is reset only in the constructor, so both cases' rows are counted here.
  EXPECT_EQ(Count(Log(), "Mail sent to watch@example.org"), 2u);
}

TEST_F(NotificationMailerTest, TheMailNamesCameraAndTimesAndCarriesTheSnapshot) {
  ScriptedSmtpServer server;
  WriteSnapshot();
  // The body must carry this same text as the recording's end, so it is read just before the mail
  // starts.
  const std::string sentAt = h.engine->NowText();
  MailAfterRecording(Local(server.Port()));
  ASSERT_EQ(server.Messages().size(), 1u);
  const std::string mail = testsupport::Unstuff(server.Messages()[0]);

  EXPECT_EQ(testsupport::HeaderValue(mail, "Subject"), "Orvanta - Recording Note");
  EXPECT_NE(testsupport::HeaderValue(mail, "From").find("Orvanta (DO NOT REPLY)"),
            std::string::npos);
  // The notification address is sender and recipient alike.
  const auto commands = server.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "mail from: watch@example.org"),
            commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "rcpt to: watch@example.org"),
            commands.end());

  const std::string body =
      "The following camera captured a video stream:<BR><BR><B>Test camera</B><BR>From <U>" +
      std::string(kStartText) + "</U> to <U>" + sentAt +
      "</U><BR><BR>Please have a look at the attached picture.<BR><BR><BR>Greetings<BR>"
      "Orvanta<BR>Version 1.0<BR><BR>";
  EXPECT_NE(BodyText(mail).find(body), std::string::npos) << mail;
  EXPECT_NE(mail.find("text/html"), std::string::npos);

  EXPECT_NE(mail.find("StillShot.jpg"), std::string::npos);
  EXPECT_NE(mail.find("\r\n/9j/"), std::string::npos);  // base64 of a JPEG's first bytes
  QImage written;
  // The JPEG is written beside the BMP, in VidPath, at the snapshot's 64 by 48 size.
  ASSERT_TRUE(written.load(QString::fromStdString(h.VidPath() + "StillShot.jpg"), "JPG"));
  EXPECT_EQ(written.size(), QSize(64, 48));
}

TEST_F(NotificationMailerTest, WithoutASnapshotTheMailGoesWithoutAttachment) {
  ScriptedSmtpServer server;
  // The path is set but no file is written there, so the export fails and the mail still goes out.
  S().SnapshotDib = h.VidPath() + "StillShot.dib";  // never written
  MailAfterRecording(Local(server.Port()));
  ASSERT_EQ(server.Messages().size(), 1u);
  const std::string mail = server.Messages()[0];
  EXPECT_EQ(mail.find("StillShot.jpg"), std::string::npos);
  // The body text stays the same without the attachment, including its request to look at the
  // picture.
  EXPECT_NE(BodyText(mail).find("Please have a look at the attached"), std::string::npos);
  EXPECT_EQ(Count(Log(), "Mail sent to watch@example.org"), 1u);
}

TEST_F(NotificationMailerTest, AFailedMailIsOneRowAndStandbyAndTheNextOneGoesOut) {
  SmtpScript refusingRecipient;
  // Replies are chosen per command line; every line not matched here gets the accepting reply.
  refusingRecipient.reply = [](const std::string& line) {
    // As a real server: without a recipient there is no data to take.
    if (line.starts_with("rcpt")) return std::string("550 no such user\r\n");
    if (line == "data") return std::string("503 no valid recipients\r\n");
    return testsupport::AcceptingReply(line);
  };
  SmtpScript refusingData;
  // This server accepts everything up to the end of the data and then refuses the message.
  refusingData.endOfDataReply = "554 message refused\r\n";
  ScriptedSmtpServer recipientRefused(refusingRecipient);
  ScriptedSmtpServer dataRefused(refusingData);

  struct Case {
    std::string server;
    const char* row;  // as the page holds it, escaped
  } const cases[] = {
      {Local(ClosedPort()), "Error sending mail: Connection refused."},
      {"no-such-host.invalid", "Error sending mail: Host not found."},  // raised inside Connect
      {"127.0.0.1:70000", "Error sending mail: Can&#39;t assign requested address."},
      {Local(recipientRefused.Port()), "Error sending mail: "},
      {Local(dataRefused.Port()), "Error sending mail: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    // The log is emptied for each case, so exactly one error row is expected per failed mail.
    ResetLog(h.log);
    WriteSnapshot();
    // The fixed rule would say RECORDED after a sent mail; a failed one
    // says STANDBY.
    MailAfterRecording(c.server, 2);
    ASSERT_FALSE(Cycle().Mailing());
    EXPECT_EQ(Count(Log(), "Error sending mail: "), 1u);
    EXPECT_EQ(Count(Log(), c.row), 1u) << Log();
    // STANDBY appears even under rule 2, which would show RECORDED after a sent mail.
    EXPECT_EQ(h.form.PanelText(kPanelState), state_word::kStandby);
    EXPECT_TRUE(h.form.Timer1().Enabled());
    // The control leaves the collection after a failure as well as after a sent mail.
    EXPECT_EQ(controls.Count(), 0u);

    // A new control under the same name mails normally.
    ScriptedSmtpServer working;
    MailAfterRecording(Local(working.Port()), 2);
    ASSERT_FALSE(Cycle().Mailing());
    EXPECT_EQ(working.Messages().size(), 1u);
    // The log was last emptied before the failed mail, so exactly one sent row means the second
    // mail got through.
    EXPECT_EQ(Count(Log(), "Mail sent to watch@example.org"), 1u);
    EXPECT_EQ(h.form.PanelText(kPanelState), state_word::kRecorded);
  }
}

TEST_F(NotificationMailerTest, AMailSwitchedOffMeanwhileLeavesTheTimerOff) {
  ScriptedSmtpServer server;
  WriteSnapshot();
  ArrangeBetweenRecordings();
  S().EMail = kAddress;
  S().SMTPServer = Local(server.Port());
  // Notify is not set in this test; the mail still goes out, as the sent row shows.
  h.engine->MailRecording(kStartText);
  // StartStop, called while the mail is under way, switches the watch off; the mail then finishes
  // but must not turn Timer1 back on.
  h.engine->StartStop();  // the watch was switched off while the mail was under way
  for (int i = 0; i < 1000 && Cycle().Mailing(); ++i) Pump();
  ASSERT_FALSE(Cycle().Mailing());
  EXPECT_FALSE(h.form.Timer1().Enabled());
  EXPECT_EQ(Count(Log(), "Mail sent to watch@example.org"), 1u);
}

TEST_F(NotificationMailerTest, ThePortFollowsTheServerTextElseStaysAt25) {
  // A host that does not resolve: nothing is ever mailed, whatever listens.
  struct Case {
    const char* server;
    std::int32_t port;
  } const cases[] = {{"no-such-host.invalid", 25}, {"no-such-host.invalid:2525", 2525}};
  for (const Case& c : cases) {
    // The name never resolves, so the mail fails, but the control has already been given its
    // server and port, and the test reads them back.
    MailAfterRecording(c.server);
    ASSERT_FALSE(Cycle().Mailing()) << c.server;
    ASSERT_NE(mailer->SMTP(), nullptr);
    EXPECT_EQ(automation::GetProperty(*mailer->SMTP(), tarnix::dispid::kServer).ToString(),
              "no-such-host.invalid");
    EXPECT_EQ(automation::GetProperty(*mailer->SMTP(), tarnix::dispid::kPort).ToInt32(), c.port)
        << c.server;
  }
}

TEST(NotificationMailerWithoutControlTest, AControlThatCannotBeCreatedEndsTheMailAsFailed) {
  EngineHarness h;
  Engine& engine = h.Start();
  engine.Form_Load();
  ResetLog(h.log);
  // Pelmora is registered in a registry built on the harness folder only; creating the control
  // fails there.
  automation::ComponentRegistry empty(std::vector<std::filesystem::path>{h.folder.Path()});
  empty.RegisterServer(tarnix::kPelmoraProgId, tarnix::kPelmoraClassId, tarnix::kTarnixLibrary);
  automation::ControlCollection controls(empty);
  NotificationMailer mailer(engine, controls);
  engine.ArrangeForTesting(RecordingCycle::Phase::kStandby);
  engine.StateForTesting().EMail = kAddress;
  engine.StateForTesting().SMTPServer = "127.0.0.1";
  engine.SetMailer(&mailer);
  engine.MailRecording(kStartText);
  // No pumping is needed: when the control cannot be created, the mail ends as failed before
  // MailRecording returns.
  EXPECT_FALSE(engine.Cycle().Mailing());
  EXPECT_EQ(h.form.PanelText(kPanelState), state_word::kStandby);
  EXPECT_EQ(Count(h.ReadFile(h.log.LogPath()), "Error sending mail: "), 1u);
  EXPECT_EQ(controls.Count(), 0u);
  // The mailer is declared after the harness and so is destroyed first; detaching it here keeps
  // the engine from pointing at it.
  engine.SetMailer(nullptr);
}

TEST(SplitMailServerTest, APortAfterTheHostIsTakenApart) {
  struct Case {
    const char* text;
    const char* host;
    // nullopt means the text holds no port, in which case the whole text is kept as the host.
    std::optional<std::int32_t> port;
  } const cases[] = {
      {"mail.example.org", "mail.example.org", std::nullopt},
      {"mail.example.org:2525", "mail.example.org", 2525},
      {"127.0.0.1:587", "127.0.0.1", 587},
      {"[::1]:2525", "::1", 2525},
      {"[::1]", "::1", std::nullopt},
      {"::1", "::1", std::nullopt},              // colons of an address, no port
      {"host:smtp", "host:smtp", std::nullopt},  // not a number: left to the resolver
      {"host:", "host:", std::nullopt},
      {"host:123456", "host:123456", std::nullopt},  // too long to be a port
      {"host:70000", "host", 70000},                 // the control refuses it
  };
  for (const Case& c : cases) {
    // A port is split off only when there are at most five digits after the last colon of a host
    // without other colons, or after a closing bracket. Brackets are removed from the host, and a
    // five-digit value above 65535 still counts as a port.
    const MailServerAddress address = SplitMailServer(c.text);
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace orvantix::tests
