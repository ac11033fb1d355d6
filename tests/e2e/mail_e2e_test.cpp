// The real program, offscreen, watching the virtual camera with the mail
// after each recording switched on: first with the mail server down, then
// with Debian's aiosmtpd listening on 127.0.0.1. The mail is read back
// with Python's email parser and its picture decoded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAddress = "watch@example.org";
constexpr const char* kPassword = "Secret7";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until `done` holds, the program ends or the limit passes.
bool WaitUntil(QProcess& program, const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end || program.state() != QProcess::Running)
      return false;
    std::this_thread::sleep_for(250ms);
  }
  return true;
}

// The state word the remote console reports.
std::string ConsoleState(int port) {
  TelnetSession telnet(port);
  if (!telnet.Started() || !telnet.WaitFor("Password: ")) return "no console: " + telnet.Screen();
  telnet.Type(std::string(kPassword) + "\n");
  if (!telnet.WaitFor("9 - Exit")) return "no menu: " + telnet.Screen();
  telnet.Type("5");
  if (!telnet.WaitFor("Pgm Status  : ") || !telnet.WaitFor("Timestamp")) return telnet.Screen();
  const std::string& screen = telnet.Screen();
  const auto at = screen.rfind("Pgm Status  : ") + 14;
  const std::string state = screen.substr(at, screen.find_first_of("\r\n", at) - at);
  telnet.Type("9");
  telnet.WaitFor("Bye...");
  return state;
}

// Python's reading of a kept mail: "name=value" lines.
std::map<std::string, std::string> ReadMail(const fs::path& mail, const fs::path& attachment) {
  QProcess reader;
  reader.start("/usr/bin/python3",
               {ORVANTA_SOURCE_DIR "/tests/e2e/read_mail.py", QString::fromStdString(mail.string()),
                QString::fromStdString(attachment.string())});
  reader.waitForFinished(30000);
  std::map<std::string, std::string> fields;
  std::istringstream lines(reader.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos)
      fields[line.substr(0, eq)] = line.substr(eq + 1);
  fields["errors"] = reader.readAllStandardError().toStdString();
  return fields;
}

TEST(MailEndToEnd, AFailedMailIsLoggedAndTheNextRecordingMailsOnceTheServerIsBack) {
  const ProgramFolders folders;
  const fs::path mails = folders.home.Path() / "mails";
  fs::create_directories(mails);
  const int smtpPort = FreePort();
  const int consolePort = FreePort();
  // Ten seconds after the end of activity; motion every 28 s, so the state
  // after each mail can be read before the next recording.
  folders.WriteSettings(
      "RecStop=1\nTimeType=1\nNewBase=7\nNotify=1\nEMail=" + std::string(kAddress) +
      "\nSMTPServer=127.0.0.1:" + std::to_string(smtpPort) +
      "\nRemotePort=" + std::to_string(consolePort) + "\n");

  QProcessEnvironment env = folders.EnvironmentFor("scene:25,3");
  env.insert("ORVANTIX_VIRTUAL_CAMERA_SIZE", "320x240");

  QProcess setter;
  setter.setProcessEnvironment(env);
  setter.start(ORVANTA_BINARY_DIR "/app/orvantix", {"--set-remote-password"});
  ASSERT_TRUE(setter.waitForStarted(10000));
  setter.write((std::string(kPassword) + "\n").c_str());
  setter.closeWriteChannel();
  ASSERT_TRUE(setter.waitForFinished(10000));
  ASSERT_EQ(setter.exitCode(), 0);

  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(ORVANTA_BINARY_DIR "/app/orvantix", {"/START", "/DEBUG"});
  ASSERT_TRUE(program.waitForStarted(10000));
  const fs::path log = folders.data / "Orvantix" / "kelvralog.html";

  // Nobody listens: the first recording's mail fails.
  ASSERT_TRUE(WaitUntil(
      program, [&] { return ReadFile(log).find("Error sending mail: ") != std::string::npos; },
      90s))
      << ReadFile(log);
  EXPECT_EQ(Count(ReadFile(log), "Error sending mail: Connection refused."), 1u) << ReadFile(log);
  EXPECT_EQ(ConsoleState(consolePort), "STANDBY");

  QProcess server;
  QProcessEnvironment serverEnv = QProcessEnvironment::systemEnvironment();
  serverEnv.insert("PYTHONPATH", ORVANTA_SOURCE_DIR "/tests/e2e");
  server.setProcessEnvironment(serverEnv);
  server.setProcessChannelMode(QProcess::ForwardedChannels);
  server.start("/usr/bin/python3",
               {"-m", "aiosmtpd", "-n", "-l", QString("127.0.0.1:%1").arg(smtpPort), "-c",
                "mail_keeper.KeepMail", QString::fromStdString(mails.string())});
  ASSERT_TRUE(server.waitForStarted(10000)) << "is Debian's python3-aiosmtpd installed?";

  // The watch went on: the next recording mails through the new server.
  const std::string sent = std::string("Mail sent to ") + kAddress;
  ASSERT_TRUE(WaitUntil(
      program, [&] { return ReadFile(log).find(sent) != std::string::npos; }, 90s))
      << ReadFile(log);
  EXPECT_EQ(ConsoleState(consolePort), "STANDBY");
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitCode(), 0);
  server.terminate();
  server.waitForFinished(10000);

  const std::string rows = ReadFile(log);
  EXPECT_EQ(Count(rows, "Error sending mail: "), 1u) << rows;
  EXPECT_EQ(Count(rows, sent), 1u) << rows;

  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(mails))
    if (entry.path().extension() == ".eml") kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  const fs::path picture = folders.home.Path() / "attachment.jpg";
  auto mail = ReadMail(kept[0], picture);
  EXPECT_EQ(mail["errors"], "");
  EXPECT_EQ(mail["subject"], "Orvanta - Recording Note");
  EXPECT_EQ(mail["from_name"], "Orvanta (DO NOT REPLY)");
  EXPECT_EQ(mail["from_address"], kAddress);
  EXPECT_EQ(mail["to"], kAddress);
  EXPECT_EQ(mail["envelope_from"], kAddress);
  EXPECT_EQ(mail["envelope_to"], kAddress);
  EXPECT_EQ(mail["body_type"], "text/html");
  const std::string& body = mail["body"];
  EXPECT_TRUE(body.starts_with("The following camera captured a video stream:<BR><BR><B>")) << body;
  EXPECT_NE(body.find("</B><BR>From <U>"), std::string::npos) << body;
  EXPECT_NE(body.find("</U> to <U>"), std::string::npos) << body;
  EXPECT_NE(body.find("Greetings<BR>Orvanta<BR>Version 1.0<BR><BR>"), std::string::npos) << body;
  EXPECT_EQ(mail["attachments"], "1");
  EXPECT_EQ(mail["attachment_name"], "StillShot.jpg");
  QImage decoded;
  ASSERT_TRUE(decoded.load(QString::fromStdString(picture.string()), "JPG"));
  EXPECT_EQ(decoded.width(), 320);
  EXPECT_EQ(decoded.height(), 240);
}

// A mail whose server never ends its greeting is still under way, with the
// socket's notifications queued, when SIGTERM comes: the program ends
// normally (it once crashed in the mail library's unloaded code).
TEST(MailEndToEnd, SigtermDuringAMailEndsTheProgramNormally) {
  const ProgramFolders folders;
  const int smtpPort = FreePort();
  folders.WriteSettings("RecStop=1\nTimeType=1\nNotify=1\nEMail=" + std::string(kAddress) +
                        "\nSMTPServer=127.0.0.1:" + std::to_string(smtpPort) + "\n");
  QProcess server;
  server.start("/usr/bin/python3",
               {ORVANTA_SOURCE_DIR "/tests/e2e/endless_smtp.py", QString::number(smtpPort)});
  ASSERT_TRUE(server.waitForStarted(10000));
  ASSERT_TRUE(server.waitForReadyRead(10000));  // "listening"

  QProcessEnvironment env = folders.EnvironmentFor("scene:3,2");
  env.insert("ORVANTIX_VIRTUAL_CAMERA_SIZE", "320x240");
  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(ORVANTA_BINARY_DIR "/app/orvantix", {"/START"});
  ASSERT_TRUE(program.waitForStarted(10000));

  // The recording ends ten seconds after the motion; its mail connects.
  std::string said;
  ASSERT_TRUE(WaitUntil(
      program,
      [&] {
        server.waitForReadyRead(100);
        said += server.readAllStandardOutput().toStdString();
        return said.find("connected") != std::string::npos;
      },
      120s));
  std::this_thread::sleep_for(500ms);  // the greeting floods in meanwhile
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  server.kill();
  server.waitForFinished(10000);
}

}  // namespace
}  // namespace orvantix::tests
