// Connecting, greeting, socket errors, time-outs and disconnecting, against
// a scripted server on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback_client.h"
#include "tests/tarnix/pelmora_fixture.h"
#include "tests/tarnix/scripted_smtp_server.h"

namespace {

using testsupport::kInvalid;
using testsupport::PelmoraUnderTest;
using testsupport::ScriptedSmtpServer;
using testsupport::SmtpScript;
using Events = std::vector<std::string>;
namespace id = tarnix::dispid;

// A port on 127.0.0.1 where nobody listens.
std::uint16_t ClosedPort() { return static_cast<std::uint16_t>(testsupport::FreePort()); }

// A plain connect reports StatusChange(2), Connected, then StatusChange(3); Disconnect gives
// StatusChange(1), Disconnected, StatusChange(0). Connecting sends no command, so quit is the only
// one the server sees.
TEST(PelmoraConnectionTest, ConnectsAndDisconnectsWithQuit) {
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kDisconnect);
  EXPECT_EQ(p.Events(), (Events{"StatusChange(2)", "Connected", "StatusChange(3)",
                                "StatusChange(1)", "Disconnected", "StatusChange(0)"}));
  EXPECT_EQ(server.Commands(), (Events{"quit"}));
}

TEST(PelmoraConnectionTest, GreetingsOfSeveralLinesAndReadsAreAwaitedToTheirEnd) {
  SmtpScript script;
  // Each line before the last starts "220-" and the last "220 "; ConnectTo only returns true if
  // the control reads on to the final line before reporting Connected.
  script.greeting = "220-first line\r\n\f220-second\r\n\f220 ready\r\n";
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  EXPECT_TRUE(p.ConnectTo(server.Port()));
}

TEST(PelmoraConnectionTest, AGreetingOtherThan220FailsAndQuits) {
  SmtpScript script;
  script.greeting = "554 no service here\r\n";
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  // The Error event ends the wait inside ConnectTo before the control has finished closing, so the
  // test pumps on until StatusChange(0).
  EXPECT_FALSE(p.ConnectTo(server.Port()));
  p.PumpUntil([&] { return p.Saw("StatusChange(0)"); });
  // The third Error argument is the server's reply with its CR LF removed; after a bad greeting
  // the control still sends quit, which shows up as StatusChange(1).
  EXPECT_EQ(p.Events(), (Events{"StatusChange(2)",
                                "Error(" + kInvalid +
                                    ",Invalid Server Response.,554 no "
                                    "service here)",
                                "StatusChange(1)", "StatusChange(0)"}));
  EXPECT_EQ(server.Commands(), (Events{"quit"}));
}

TEST(PelmoraConnectionTest, AServerThatNeverGreetsTimesOut) {
  SmtpScript script;
  // With no greeting at all, the one-second timeout decides the outcome, well within the fixture's
  // 10 s wait.
  script.greeting.reset();
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  p.Set(id::kTimeout, std::int16_t{1});
  EXPECT_FALSE(p.ConnectTo(server.Port()));
  // Unlike a bad greeting, a time-out goes straight to StatusChange(0), with no StatusChange(1)
  // and no quit.
  EXPECT_EQ(p.Events(),
            (Events{"StatusChange(2)", "Error(10060,Connection timed out.,)", "StatusChange(0)"}));
}

TEST(PelmoraConnectionTest, TimeoutZeroEndsEveryReplyWaitAtOnce) {
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  // Zero does not mean waiting forever: even a server that greets at once is reported as timed
  // out.
  p.Set(id::kTimeout, std::int16_t{0});
  EXPECT_FALSE(p.ConnectTo(server.Port()));
  EXPECT_EQ(p.Events(),
            (Events{"StatusChange(2)", "Error(10060,Connection timed out.,)", "StatusChange(0)"}));
}

TEST(PelmoraConnectionTest, ARefusedPortIsReportedByNotification) {
  PelmoraUnderTest p;
  p.Set(id::kServer, "127.0.0.1");
  p.Set(id::kPort, static_cast<std::int32_t>(ClosedPort()));
  p.Call(id::kConnect);
  // Connect returns before the outcome.
  EXPECT_EQ(p.Events(), (Events{"StatusChange(2)"}));
  // A refused connection arrives only later, through a queued message, so the test must pump for
  // it.
  ASSERT_TRUE(p.PumpUntil([&] { return p.Saw("StatusChange(0)"); }));
  EXPECT_EQ(p.Events(),
            (Events{"StatusChange(2)", "Error(10061,Connection refused.,)", "StatusChange(0)"}));
}

TEST(PelmoraConnectionTest, AHostThatDoesNotResolveIsReportedInsideConnect) {
  PelmoraUnderTest p;
  p.Set(id::kServer, "no-such-host.invalid");
  // 0 means Connect did not raise; the unresolved host is reported by an Error event before
  // Connect returns, and no StatusChange(0) follows.
  EXPECT_EQ(p.CallForError(id::kConnect), 0);
  EXPECT_EQ(p.Events(), (Events{"StatusChange(2)", "Error(11001,Host not found.,)"}));
  // Nothing left open: a second attempt behaves the same.
  EXPECT_EQ(p.CallForError(id::kConnect), 0);
  // Two events per attempt: StatusChange(2) and the Error, for 4 in all.
  EXPECT_EQ(p.Events().size(), 4u);
}

TEST(PelmoraConnectionTest, APortOutsideTheRangeIsNotTruncatedToAnother) {
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kServer, "127.0.0.1");
  // For example, port 40000 becomes 105536; cut to 16 bits it would be 40000 again and reach the
  // server, which Connections() == 0 rules out.
  p.Set(id::kPort, static_cast<std::int32_t>(server.Port()) + 65536);
  p.Call(id::kConnect);
  EXPECT_EQ(p.Events(),
            (Events{"StatusChange(2)", "Error(10049,Can't assign requested address.,)"}));
  EXPECT_EQ(server.Connections(), 0);
}

TEST(PelmoraConnectionTest, ConnectWhileConnectedClosesThenRaises) {
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  // The control raises only after it has closed the old connection, so the events show
  // Disconnected and StatusChange(0) but no StatusChange(1).
  EXPECT_EQ(p.CallForError(id::kConnect), static_cast<std::int32_t>(0x80040005));
  EXPECT_EQ(p.Events(), (Events{"StatusChange(2)", "Connected", "StatusChange(3)", "Disconnected",
                                "StatusChange(0)"}));
  // No quit: the connection was dropped.
  EXPECT_TRUE(server.Commands().empty());
  // And it can connect again.
  EXPECT_TRUE(p.ConnectTo(server.Port()));
}

TEST(PelmoraConnectionTest, TheServerClosingTheConnectionIsReported) {
  SmtpScript script;
  // An empty reply means the server answers nothing, so the quit sent by Disconnect waits the
  // whole one-second timeout.
  script.reply = [](const std::string&) { return std::string(); };
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  p.Set(id::kTimeout, std::int16_t{1});
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  // Quit unanswered: the reply wait times out and the connection closes.
  p.Call(id::kDisconnect);
  EXPECT_EQ(p.Events().back(), "StatusChange(0)");
  EXPECT_TRUE(p.Saw("Error(10060,Connection timed out.,)"));
  EXPECT_TRUE(p.Saw("Disconnected"));
}

TEST(PelmoraConnectionTest, TwoInstancesConnectedAtOnceEachGetTheirOwnNotifications) {
  ScriptedSmtpServer first;
  SmtpScript otherScript;
  otherScript.greeting = "220 second server\r\n";
  ScriptedSmtpServer second(otherScript);
  PelmoraUnderTest a;
  PelmoraUnderTest b;
  ASSERT_TRUE(a.ConnectTo(first.Port()));
  ASSERT_TRUE(b.ConnectTo(second.Port()));
  a.Call(id::kSendMail);
  b.Call(id::kSendMail);
  EXPECT_TRUE(a.Saw("MailSendComplete"));
  EXPECT_TRUE(b.Saw("MailSendComplete"));
  EXPECT_EQ(first.Messages().size(), 1u);
  EXPECT_EQ(second.Messages().size(), 1u);
  a.Call(id::kDisconnect);
  EXPECT_TRUE(a.Saw("Disconnected"));
  // Each instance's event list is filled only by its own sink, so a's Disconnected never appears
  // in b's.
  EXPECT_FALSE(b.Saw("Disconnected"));
  b.Call(id::kDisconnect);
  EXPECT_TRUE(b.Saw("Disconnected"));
}

TEST(PelmoraConnectionTest, EndingAConnectedInstanceDropsTheConnectionAndItsHook) {
  ScriptedSmtpServer server;
  auto p = std::make_unique<PelmoraUnderTest>();
  ASSERT_TRUE(p->ConnectTo(server.Port()));
  // Destroying the wrapper releases the control while it is still connected.
  p.reset();
  // Dropped without quit.
  EXPECT_TRUE(server.Commands().empty());
  // Its window is unhooked: a new instance connects normally.
  PelmoraUnderTest q;
  EXPECT_TRUE(q.ConnectTo(server.Port()));
}

}  // namespace
