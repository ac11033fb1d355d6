// The real program, offscreen, driven by Debian's telnet client: the
// password is set from the command line, then the operator logs in, arms
// the watch, forces a recording, reads the status and leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/support/loopback_client.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RemoteConsoleEndToEnd, TelnetClientArmsForcesARecordingAndLeaves) {
  const ProgramFolders folders;
  const int port = FreePort();
  // Ten seconds after the end of activity; no base refresh in the way.
  const fs::path ini = folders.SettingsFile();
  folders.WriteSettings("RecStop=1\nTimeType=1\nNewBase=7\nRemotePort=" + std::to_string(port) +
                        "\n");

  // The scene stays calm for a minute: only the forced recording records.
  QProcessEnvironment env = folders.EnvironmentFor("scene:60,1");

  QProcess setter;
  setter.setProcessEnvironment(env);
  setter.start(ORVANTA_BINARY_DIR "/app/orvantix", {"--set-remote-password"});
  ASSERT_TRUE(setter.waitForStarted(10000));
  setter.write("Secret7\n");
  setter.closeWriteChannel();
  ASSERT_TRUE(setter.waitForFinished(10000));
  EXPECT_EQ(setter.exitCode(), 0) << setter.readAllStandardError().toStdString();
  const std::string stored = ReadFile(ini);
  EXPECT_NE(stored.find("RemotePW="), std::string::npos) << stored;
  EXPECT_EQ(stored.find("Secret7"), std::string::npos) << "stored in clear";
  EXPECT_NE(stored.find("RemotePort=" + std::to_string(port)), std::string::npos) << stored;

  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(ORVANTA_BINARY_DIR "/app/orvantix", {"/DEBUG"});
  ASSERT_TRUE(program.waitForStarted(10000));
  const fs::path trace = folders.temp / "KelvraDebug.dat";
  const auto ready = std::chrono::steady_clock::now() + 30s;
  while (ReadFile(trace).find("Telnet Bind/Listen") == std::string::npos &&
         std::chrono::steady_clock::now() < ready)
    std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(500ms);

  {
    TelnetSession telnet(port);
    ASSERT_TRUE(telnet.Started()) << "is Debian's telnet installed?";
    ASSERT_TRUE(telnet.WaitFor("Password: ")) << telnet.Screen();
    telnet.Type("Secret7\n");
    ASSERT_TRUE(telnet.WaitFor("OFF")) << telnet.Screen();
    ASSERT_TRUE(telnet.WaitFor("9 - Exit")) << telnet.Screen();
    telnet.Type("1");
    ASSERT_TRUE(telnet.WaitFor("The program is now STANDBY.")) << telnet.Screen();
    telnet.Type("3");
    ASSERT_TRUE(telnet.WaitFor("Capturing process started")) << telnet.Screen();
    // The forced frame starts the recording within a frame or two.
    bool recording = false;
    for (int i = 0; i < 20 && !recording; ++i) {
      std::this_thread::sleep_for(500ms);
      telnet.Type("5");
      ASSERT_TRUE(telnet.WaitFor("Timestamp   : ")) << telnet.Screen();
      recording = telnet.Screen().rfind("Pgm Status  : RECORDING") != std::string::npos;
    }
    EXPECT_TRUE(recording) << telnet.Screen();
    telnet.Type("9");
    ASSERT_TRUE(telnet.WaitFor("Bye...")) << telnet.Screen();
    EXPECT_TRUE(telnet.WaitForExit()) << "the connection stayed open";
  }

  // The recording runs its ten quiet seconds out and is logged.
  const fs::path log = folders.data / "Orvantix" / "kelvralog.html";
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  while (std::chrono::steady_clock::now() < deadline &&
         ReadFile(log).find(">Play</A>") == std::string::npos &&
         program.state() == QProcess::Running)
    std::this_thread::sleep_for(250ms);
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitCode(), 0);

  int recordings = 0;
  for (const auto& entry : fs::directory_iterator(folders.videos))
    if (entry.path().extension() == ".avi") ++recordings;
  EXPECT_EQ(recordings, 1);
  const std::string lines = ReadFile(trace);
  for (const char* line : {" - Telnet - Connection Request\r\n", " - Telnet - Data Arrival\r\n",
                           " - Telnet - Process Telnet Input\r\n", " - Telnet - Winsock Error\r\n"})
    EXPECT_NE(lines.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace orvantix::tests
