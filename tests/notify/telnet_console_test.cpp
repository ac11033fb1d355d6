// The remote console over real TCP on 127.0.0.1, with the engine on fakes
// and a client socket as the operator's telnet.
#include "app/notify/telnet_console.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/engine/password.h"
#include "tests/fakes/engine_harness.h"
#include "tests/support/loopback_client.h"

namespace orvantix::tests {
namespace {

using namespace std::chrono_literals;
using testsupport::LoopbackClient;

// Password the rig saves under RemotePW by default, and the one Login sends, so every Login
// succeeds unless a case stores something else.
constexpr const char* kPassword = "Secret7";
// The 50-dash rule that frames both the banner and the menu header.
const std::string kRule(50, '-');

// Runs the queued Qt events once, so the console's socket handlers run on this thread; the engine
// and every client get it to wait with.
void Pump() { QCoreApplication::processEvents(); }

using testsupport::FreePort;

// The menu as the operator must see it, with `state` in the header.
std::string Menu(const std::string& state) {
  // The state must be at most 15 characters, since it is right-aligned in a 15-character field
  // after "Main Menu" and 26 spaces: "OFF" gets 12 spaces before it, "STANDBY" gets 8.
  std::string header = "Main Menu" + std::string(26, ' ');
  header += std::string(15 - state.size(), ' ') + state;
  // The menu starts with the ANSI clear-screen sequence, then rule, header and rule, the six
  // options each ending in CR LF, and a blank line; Login waits for that blank line after "9 -
  // Exit".
  return "\x1b[2J" + kRule + "\r\n" + header + "\r\n" + kRule + "\r\n" +
         "1 - Start (-> STANDBY)\r\n2 - Stop (-> OFF)\r\n"
         "3 - Start recording now (-> RECORDING)\r\n4 - Mail a snapshot (-> MAILING)\r\n"
         "5 - Status information\r\n9 - Exit\r\n\r\n";
}

// An engine on fakes with the console and a real listener, loaded as the
// program starts.
struct ConsoleRig {
  // Harness with the fake store, clock, system, form and kelvra the engine runs on.
  EngineHarness h;
  // The real socket the console listens on; tests read its State and LocalPort.
  platform::net::Winsock winsock;
  // Fake timer the console enables after a wrong password; tests fire it by calling
  // BrakeTimer_Timer themselves.
  FakeTimer brake;
  // Receives the console's error messages, which the lockout and port tests search.
  std::ostringstream errors;
  std::unique_ptr<TelnetConsole> console;
  int port;

  explicit ConsoleRig(const std::string& commandLine = "", const std::string& password = kPassword,
                      int listenPort = FreePort())
      : port(listenPort) {
    // With an empty password nothing is saved, so the store holds no RemotePW at all, which is the
    // case where start-up must not listen.
    if (!password.empty())
      h.store.SaveSetting("Orvantix", "CONFIG", "RemotePW", EncodePassword(password));
    // Both settings must be in the store before Start, so the engine loads them.
    h.store.SaveSetting("Orvantix", "CONFIG", "RemotePort", std::to_string(port));
    Engine& engine = h.Start(commandLine);
    engine.SetPumpMessages(&Pump);
    // The console is built only after the engine has started, because it takes that engine and the
    // harness clock.
    console = std::make_unique<TelnetConsole>(engine, h.kelvra, winsock, brake, h.clock, errors);
    engine.SetRemoteConsole(console.get());
    // Form_Load runs last, after the console is registered, so the listener's state is settled by
    // the time the constructor returns.
    engine.Form_Load();
  }
  // Members are destroyed after this body, the console before the harness, so the engine drops its
  // console pointer first and is never left pointing at a destroyed console.
  ~ConsoleRig() { h.engine->SetRemoteConsole(nullptr); }

  // A client at the password prompt.
  std::unique_ptr<LoopbackClient> Connect(const std::string& from = "127.0.0.1") {
    // The client waits by pumping Qt events, so the console's handlers run while it waits.
    auto client = std::make_unique<LoopbackClient>(&Pump);
    // Connects from the given local address; the lockout test uses this to act as different hosts
    // on loopback.
    EXPECT_TRUE(client->Connect(port, from)) << "refused";
    EXPECT_TRUE(client->WaitFor("Password: ")) << client->Received();
    return client;
  }
  // A client at the menu, with nothing left unread.
  std::unique_ptr<LoopbackClient> Login(const std::string& from = "127.0.0.1") {
    auto client = Connect(from);
    // Drops the banner so that afterwards Received holds only the reply to the password.
    client->Take();
    client->Send(std::string(kPassword) + "\r\n");
    EXPECT_TRUE(client->WaitFor("9 - Exit\r\n\r\n")) << client->Received();
    // Drops the menu too, so a test sees only what its own input brings.
    client->Take();
    return client;
  }
  // Nothing is listening on the port exactly when a fresh connection attempt fails.
  bool Refused() {
    LoopbackClient client(&Pump);
    return !client.Connect(port);
  }
};

// The listener is reopened from event handlers, so this pumps until it is listening again, giving
// up after five seconds of real time.
bool PumpUntilListening(ConsoleRig& rig) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (rig.winsock.State() != platform::net::kStateListening) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
  }
  return true;
}

TEST(TelnetConsole, BannerThenPasswordPrompt) {
  ConsoleRig rig;
  auto client = rig.Connect();
  // State 1 is the password prompt; the other tests see 2 once the menu is reached.
  EXPECT_EQ(rig.console->TelnetState(), 1);
  const std::string banner = client->Received();
  // CR LF, rule, title, version, three notice lines, rule, blank line, prompt.
  std::vector<std::string> lines;
  // Splits on CR LF; the text after the last CR LF, "Password: ", has no line end, so it is pushed
  // when find returns npos and substr takes the rest. Nine CR LFs give ten pieces, and the leading
  // CR LF makes piece 0 empty.
  for (std::size_t from = 0;;) {
    const auto end = banner.find("\r\n", from);
    lines.push_back(banner.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 2;
  }
  ASSERT_EQ(lines.size(), 10u) << banner;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], kRule);
  EXPECT_EQ(lines[2], "Orvanta");
  EXPECT_EQ(lines[3], "Version 1.0");
  for (int i = 4; i < 7; ++i) EXPECT_FALSE(lines[i].empty());
  EXPECT_EQ(lines[7], kRule);
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "Password: ");
}

TEST(TelnetConsole, PasswordInputs) {
  struct Case {
    const char* arrival;
    bool accepted;
  };
  const Case cases[] = {
      {"Secret7\r\n", true},
      {"Secret7\r", true},
      // What follows the CR in the same arrival is dropped, "1" too.
      {"Secret7\r\n1", true},
      {"secret7\r\n", false},
      {"Secret7 \r\n", false},
      // A backspace stays in the text.
      {"Secret8\b7\r\n", false},
      {"\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.arrival)));
    // Each case gets a new rig, because a rejected password closes the session and enables the
    // brake, which would refuse the next case's connection.
    ConsoleRig rig;
    auto client = rig.Connect();
    client->Take();
    client->Send(c.arrival);
    if (c.accepted) {
      ASSERT_TRUE(client->WaitFor("9 - Exit\r\n\r\n"));
      // Settle lets anything more arrive, so the "1" after CR LF would show up as extra output if
      // the console acted on it.
      client->Settle();
      EXPECT_EQ(client->Received(), Menu("OFF"));
      EXPECT_EQ(rig.console->TelnetState(), 2);
      // Not armed: the trailing "1" was dropped rather than run as Start.
      EXPECT_FALSE(rig.h.engine->Cycle().Armed());
    } else {
      // A rejected password gets the message and the connection is closed, with no second try.
      EXPECT_TRUE(client->WaitForClose());
      EXPECT_EQ(client->Received(), "\r\nPassword is not correct.\r\n");
    }
  }
}

TEST(TelnetConsole, PasswordTypedOneByteAtATime) {
  ConsoleRig rig;
  auto client = rig.Connect();
  client->Take();
  for (char c : std::string(kPassword)) {
    client->Send(std::string(1, c));
    // The pause lets each byte arrive on its own, so the password is collected across several
    // arrivals.
    client->Settle(20ms);
  }
  // Nothing is echoed while typing; the prompt stays silent until the CR.
  EXPECT_EQ(client->Received(), "");
  client->Send("\r");
  ASSERT_TRUE(client->WaitFor("9 - Exit\r\n\r\n"));
  EXPECT_EQ(rig.console->TelnetState(), 2);
}

TEST(TelnetConsole, MenuCommands) {
  enum Setup { kOff, kArmed, kArmedCapturing, kOffLowDisk, kNoCamera };
  struct Case {
    const char* input;
    Setup setup;
    const char* email;
    // Login has already taken the first menu, so each reply starts with the menu drawn again, and
    // its header shows the state from before the command.
    const char* header;   // state shown by the menu: the one before the command
    const char* message;  // "" = the menu alone
    bool armedAfter;
    bool forcedAfter;
  };
  const Case cases[] = {
      {"1", kOff, "", "OFF", "The program is now STANDBY.", true, false},
      {"1", kArmed, "", "STANDBY", "The program is already STANDBY.", true, false},
      {"1", kOffLowDisk, "", "OFF", "The program is still OFF: LOW DISK SPACE.", false, false},
      {"1", kNoCamera, "", "OFF", "The program cannot be started: no camera.", false, false},
      {"2", kArmed, "", "STANDBY", "The program is now OFF.", false, false},
      {"2", kOff, "", "OFF", "The program is already OFF.", false, false},
      {"3", kOff, "", "OFF", "The program is not STANDBY.", false, false},
      {"3", kArmedCapturing, "", "STANDBY", "Program is already capturing. Please wait.", true,
       false},
      {"3", kArmed, "", "STANDBY", "Capturing process started", true, true},
      {"4", kOff, "a@b.example", "OFF", "The program is not STANDBY.", false, false},
      {"4", kArmedCapturing, "a@b.example", "STANDBY", "Program is already capturing. Please wait.",
       true, false},
      {"4", kArmed, "   ", "STANDBY", "No E-Mail address specified.", true, false},
      {"4", kArmed, "a@b.example", "STANDBY", "This function is not yet available", true, false},
      // At the menu every arrival is one input.
      {"1\r\n", kOff, "", "OFF", "", false, false},
      {"\r\n", kArmed, "", "STANDBY", "", true, false},
      {"x", kOff, "", "OFF", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)) + " from " + c.header);
    // "/NOHW" starts the engine with no camera; the other setups start normally.
    ConsoleRig rig(c.setup == kNoCamera ? "/NOHW" : "");
    // One free MB is the low-disk condition that keeps Start from arming.
    if (c.setup == kOffLowDisk) rig.h.system.freeMB = 1;
    // StartStop arms the engine before Login, so the menu header reads STANDBY.
    if (c.setup == kArmed || c.setup == kArmedCapturing) rig.h.engine->StartStop();
    rig.h.kelvra.capturing = c.setup == kArmedCapturing;
    rig.h.engine->StateForTesting().EMail = c.email;
    auto client = rig.Login();

    client->Send(c.input);
    // For example, "1" from OFF expects Menu("OFF") + "\r\nThe program is now STANDBY.\r\n"; with
    // an empty message the menu alone is expected.
    const std::string expected =
        Menu(c.header) + (*c.message ? "\r\n" + std::string(c.message) + "\r\n" : "");
    ASSERT_TRUE(client->WaitFor(expected)) << client->Received();
    // Settling and then comparing exactly makes sure nothing follows the expected text.
    client->Settle();
    EXPECT_EQ(client->Received(), expected);
    EXPECT_EQ(rig.h.engine->Cycle().Armed(), c.armedAfter);
    EXPECT_EQ(rig.h.engine->Cycle().ForceRecord(), c.forcedAfter);
    // Every command, unknown input included, leaves the session at the menu.
    EXPECT_EQ(rig.console->TelnetState(), 2);
  }
}

TEST(TelnetConsole, StatusReportSendsTheSixPanelLinesUntrimmed) {
  ConsoleRig rig;
  rig.h.engine->StartStop();
  // Sets panels 1 to 5 directly; panel 4 stays empty to show that an empty panel still gets its
  // line.
  for (const auto& [panel, text] : std::vector<std::pair<int, std::string>>{
           {1, " 1.25 %"}, {2, "STANDBY"}, {3, "42 sec "}, {4, ""}, {5, "12:00:01"}})
    rig.h.engine->ShowForTesting(panel, text);
  auto client = rig.Login();
  client->Send("5");
  // The status text follows the menu with no blank line; each label is padded to 12 characters and
  // then ": ", and the panel text is kept as it is: " 1.25 %" gives "Image data  :  1.25 %", and
  // the trailing space after "42 sec" stays.
  const std::string expected = Menu("STANDBY") +
                               "PROGRAM STATUS\r\n"
                               "Image data  :  1.25 %\r\n"
                               "Pgm Status  : STANDBY\r\n"
                               "Base Refresh: 42 sec \r\n"
                               "Time to go  : \r\n"
                               "Timestamp   : 12:00:01\r\n";
  ASSERT_TRUE(client->WaitFor(expected)) << client->Received();
  client->Settle();
  EXPECT_EQ(client->Received(), expected);
}

TEST(TelnetConsole, ExitEndsTheSessionAndTheNextClientGetsIn) {
  ConsoleRig rig;
  auto client = rig.Login();
  // Nobody else while a session runs.
  EXPECT_TRUE(rig.Refused());
  client->Send("9");
  EXPECT_TRUE(client->WaitForClose());
  EXPECT_EQ(client->Received(), Menu("OFF") + "\r\nBye...\r\n");
  // A normal exit leaves the brake off, so the next Login gets in at once.
  EXPECT_FALSE(rig.brake.enabled);
  auto next = rig.Login();
  EXPECT_EQ(rig.console->TelnetState(), 2);
}

TEST(TelnetConsole, ClientLeavingByItselfLeavesTheConsoleReachable) {
  ConsoleRig rig;
  // A close, then a reset (the socket error path), at the menu and at the
  // password prompt.
  for (int session = 0; session < 4; ++session) {
    SCOPED_TRACE(session);
    // Sessions 0 and 1 are at the menu, 2 and 3 at the password prompt; even sessions close and
    // odd ones reset, so each path is covered both ways.
    auto client = session < 2 ? rig.Login() : rig.Connect();
    if (session % 2 == 0)
      client->Close();
    else
      client->Reset();
    // The listener reopens from event handlers after the client leaves, with no brake delay.
    ASSERT_TRUE(PumpUntilListening(rig));
    EXPECT_FALSE(rig.brake.enabled);
  }
  auto last = rig.Login();
  EXPECT_EQ(rig.console->TelnetState(), 2);
}

TEST(TelnetConsole, PasswordInputLongerThanTheCapEndsTheSession) {
  ConsoleRig rig;
  auto client = rig.Connect();
  client->Take();
  // Exactly the cap, with no line end, is still accepted as input in progress: no reply, and the
  // state stays 1.
  client->Send(std::string(TelnetConsole::kMaxPasswordBytes, 'a'));
  client->Settle();
  EXPECT_EQ(client->Received(), "");
  EXPECT_EQ(rig.console->TelnetState(), 1);
  // One byte over the cap ends the session with the same message a wrong password gets.
  client->Send("a");
  EXPECT_TRUE(client->WaitForClose());
  EXPECT_EQ(client->Received(), "\r\nPassword is not correct.\r\n");
}

TEST(TelnetConsole, WrongPasswordSilencesTheListenerUntilTheBrakeTicks) {
  ConsoleRig rig;
  auto client = rig.Connect();
  client->Send("guess\r\n");
  EXPECT_TRUE(client->WaitForClose());
  EXPECT_TRUE(rig.brake.enabled);
  // After a wrong password the brake is enabled with an interval of 2000, and the listener stays
  // closed until it fires.
  EXPECT_EQ(rig.brake.interval, 2000);
  EXPECT_TRUE(rig.Refused());

  // Firing the brake disables it and reopens the listener, so the next Login succeeds.
  rig.console->BrakeTimer_Timer();
  EXPECT_FALSE(rig.brake.enabled);
  auto next = rig.Login();
  EXPECT_EQ(rig.console->TelnetState(), 2);
}

TEST(TelnetConsole, ThreeWrongPasswordsShutOneAddressOutForTenMinutes) {
  // The trace file read at the end is made with "/DEBUG" on the command line.
  ConsoleRig rig("/DEBUG");
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt moves the fake clock on by one minute, so all three failures fall within a few
    // minutes of each other.
    rig.h.clock.Advance(1min);
    auto client = rig.Connect("127.0.0.2");
    client->Send("guess\r\n");
    EXPECT_TRUE(client->WaitForClose());
    // Fires the brake after each failure so the listener is back for the next attempt.
    rig.console->BrakeTimer_Timer();
  }
  EXPECT_NE(rig.errors.str().find("127.0.0.2"), std::string::npos) << rig.errors.str();

  // Closed before the banner, and the listener is there again at once.
  LoopbackClient shutOut(&Pump);
  // The locked-out address is still accepted at TCP level, but it is closed with no banner.
  ASSERT_TRUE(shutOut.Connect(rig.port, "127.0.0.2"));
  EXPECT_TRUE(shutOut.WaitForClose());
  EXPECT_EQ(shutOut.Received(), "");
  // The listener comes back by itself here, with no brake to fire.
  ASSERT_TRUE(PumpUntilListening(rig));

  // Another address still logs in.
  auto other = rig.Login("127.0.0.3");
  other->Send("9");
  EXPECT_TRUE(other->WaitForClose());

  // Once kLockout has passed on the fake clock, the same address logs in again.
  rig.h.clock.Advance(LoginLockout::kLockout);
  auto again = rig.Login("127.0.0.2");
  EXPECT_EQ(rig.console->TelnetState(), 2);
  const std::string trace = rig.h.ReadFile(rig.h.TracePath());
  EXPECT_NE(trace.find("Locked out 127.0.0.2"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Refused 127.0.0.2"), std::string::npos) << trace;
}

TEST(TelnetConsole, StartUpOpensTheListenerOnlyWithAPasswordAndWithoutNoRemote) {
  struct Case {
    const char* commandLine;
    const char* password;
    bool listening;
  };
  const Case cases[] = {
      {"", kPassword, true},
      {"/noremote", kPassword, false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + " password " + c.password);
    ConsoleRig rig(c.commandLine, c.password);
    // The local port is set to the configured one even when the console does not listen.
    EXPECT_EQ(rig.winsock.LocalPort(), rig.port);
    EXPECT_EQ(rig.winsock.State(),
              c.listening ? platform::net::kStateListening : platform::net::kStateClosed);
    EXPECT_EQ(rig.Refused(), !c.listening);
  }
}

TEST(TelnetConsole, PortTakenDuringASessionSaysRemoteControlIsUnavailable) {
  ConsoleRig rig;
  auto client = rig.Login();
  // Nobody listens while the session runs: another program takes the port.
  platform::net::Winsock intruder;
  intruder.Bind(rig.port);
  intruder.Listen();
  // Exiting makes the console listen again; this fails, which leaves its socket closed and sets
  // the panel message.
  client->Send("9");
  EXPECT_TRUE(client->WaitForClose());
  EXPECT_EQ(rig.winsock.State(), platform::net::kStateClosed);
  EXPECT_EQ(rig.h.form.PanelText(5), "Remote control unavailable");
  EXPECT_NE(rig.errors.str().find("Address already in use."), std::string::npos)
      << rig.errors.str();
}

TEST(TelnetConsole, PortInUseAtStartUpSaysRemoteControlIsUnavailable) {
  platform::net::Winsock holder;
  // Port 0 lets the system pick a free port, which the rig is then told to use, so the console's
  // listen fails.
  holder.Bind(0);
  holder.Listen();
  ConsoleRig rig("/DEBUG", kPassword, holder.LocalPort());
  EXPECT_EQ(rig.winsock.State(), platform::net::kStateClosed);
  EXPECT_EQ(rig.h.form.PanelText(5), "Remote control unavailable");
  const std::string port = std::to_string(holder.LocalPort());
  EXPECT_NE(rig.errors.str().find("port " + port), std::string::npos) << rig.errors.str();
  const std::string trace = rig.h.ReadFile(rig.h.TracePath());
  EXPECT_NE(trace.find("Listen failed on port " + port + ": Address already in use."),
            std::string::npos)
      << trace;
}

}  // namespace
}  // namespace orvantix::tests
