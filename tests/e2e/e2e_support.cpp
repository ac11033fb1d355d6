/*
 * Helpers that let the end-to-end tests run the built program and outside tools as child
 * processes. Discover runs gst-discoverer and parses its text output. ProgramEnvironment and
 * ProgramFolders give each run its own settings, data, video and temporary folders under a
 * temporary home. RunningProgram drives the program and adds its standard error to errors_ through
 * Read after each wait. TelnetSession drives a telnet client, keeps everything it printed, and
 * uses seen_ to mark how far WaitFor has already matched. Both wrappers kill a child that is still
 * running when they are destroyed.
 */
#include "tests/e2e/e2e_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"

namespace orvantix::tests {

std::string ReadFile(const std::filesystem::path& path) { return testsupport::ReadText(path); }

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

MediaInfo Discover(const std::filesystem::path& file) {
  MediaInfo info;
  QProcess tool;
  tool.start("gst-discoverer-1.0", {"-v", QString::fromStdString(file.string())});
  // On a 30 s timeout, info comes back with ok false and raw empty.
  if (!tool.waitForFinished(30000)) return info;
  const QString out = QString::fromUtf8(tool.readAllStandardOutput());
  info.raw = out.toStdString();
  const auto width = QRegularExpression(R"(Width: (\d+))").match(out);
  const auto height = QRegularExpression(R"(Height: (\d+))").match(out);
  const auto rate = QRegularExpression(R"(Frame rate: (\d+)/(\d+))").match(out);
  const auto duration = QRegularExpression(R"(Duration: (\d+):(\d+):(\d+\.\d+))").match(out);
  // Width, height and duration are required for ok. The frame rate stays 0 when it is missing or
  // its denominator is 0.
  if (!width.hasMatch() || !height.hasMatch() || !duration.hasMatch()) return info;
  info.width = width.captured(1).toInt();
  info.height = height.captured(1).toInt();
  if (rate.hasMatch() && rate.captured(2).toInt() > 0)
    info.frameRate = rate.captured(1).toDouble() / rate.captured(2).toDouble();
  // For a duration of 0:00:12.500000000 this gives 0*3600 + 0*60 + 12.5 = 12.5 s.
  info.seconds = duration.captured(1).toDouble() * 3600 + duration.captured(2).toDouble() * 60 +
                 duration.captured(3).toDouble();
  info.ok = true;
  return info;
}

QProcessEnvironment ProgramEnvironment(const std::string& camera,
                                       const std::filesystem::path& config,
                                       const std::filesystem::path& data,
                                       const std::filesystem::path& temp) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ORVANTIX_VIRTUAL_CAMERA", QString::fromStdString(camera));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
  env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
  env.insert("TEMP", QString::fromStdString(temp.string()));
  env.insert("LC_ALL", "C");
  env.insert("ORVANTIX_DATA_DIR", ORVANTA_SOURCE_DIR "/data");
  return env;
}

ProgramFolders::ProgramFolders() {
  // config / "Orvantix" is made here so the folder of SettingsFile exists before WriteSettings
  // writes into it.
  for (const std::filesystem::path& p : {config / "Orvantix", data, videos, temp})
    std::filesystem::create_directories(p);
}

void ProgramFolders::WriteSettings(const std::string& lines) const {
  // The video path gets a trailing slash. The given lines follow under the same [CONFIG] section,
  // so each must end with its own newline.
  WriteFile(SettingsFile(), "[CONFIG]\nVidPath=" + videos.string() + "/\n" + lines);
}

TelnetSession::TelnetSession(int port) {
  telnet_.setProcessChannelMode(QProcess::MergedChannels);
  telnet_.start("telnet", {"127.0.0.1", QString::number(port)});
}

TelnetSession::~TelnetSession() {
  if (telnet_.state() != QProcess::NotRunning) {
    telnet_.kill();
    telnet_.waitForFinished(5000);
  }
}

bool TelnetSession::Started() { return telnet_.waitForStarted(10000); }

void TelnetSession::Type(const std::string& text) {
  telnet_.write(text.data(), static_cast<qint64>(text.size()));
  telnet_.waitForBytesWritten(5000);
}

bool TelnetSession::WaitFor(const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Searching from seen_ keeps a text matched by an earlier call from matching again. The screen
  // grows by whatever arrived during each wait of up to 100 ms.
  while (screen_.find(text, seen_) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    telnet_.waitForReadyRead(100);
    screen_ += telnet_.readAll().toStdString();
  }
  // seen_ moves past the end of this match. For example, "Password: " found at 0 sets seen_ to 10,
  // so a later wait for the same text needs a new occurrence.
  seen_ = screen_.find(text, seen_) + text.size();
  return true;
}

bool TelnetSession::WaitForExit() { return telnet_.waitForFinished(20000); }

RunningProgram::RunningProgram(const QProcessEnvironment& env) {
  process_.setProcessEnvironment(env);
}

RunningProgram::~RunningProgram() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

bool RunningProgram::Start(const QStringList& arguments) {
  process_.start(ORVANTA_BINARY_DIR "/app/orvantix", arguments);
  return process_.waitForStarted(10000);
}

bool RunningProgram::WaitForLine(const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Read runs before each check, so output from the last wait is searched. The search starts at
  // the beginning of errors_, so a line seen by an earlier call matches again.
  while (std::chrono::steady_clock::now() < deadline) {
    Read();
    if (errors_.find(text) != std::string::npos) return true;
    // Once the process has stopped running and the text is still absent, the wait returns false
    // instead of waiting out the limit.
    if (process_.state() != QProcess::Running) return false;
    process_.waitForReadyRead(100);
  }
  return false;
}

void RunningProgram::Answer(const std::string& text) {
  process_.write(text.c_str());
  // Closing the write channel gives the program end-of-file, so a read that waits for the end of
  // its input can finish.
  process_.closeWriteChannel();
}

void RunningProgram::Signal(int signal) {
  ::kill(static_cast<pid_t>(process_.processId()), signal);
}

bool RunningProgram::Stop() {
  Signal(SIGTERM);
  const bool ended = process_.waitForFinished(30000);
  // Reading after the exit collects what the program wrote during shutdown, so Errors can return
  // it.
  Read();
  // A timeout, a crash or any nonzero exit code makes this false.
  return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

void RunningProgram::Kill() {
  Signal(SIGKILL);
  process_.waitForFinished(10000);
  Read();
}

int RunningProgram::WaitForExit(std::chrono::seconds limit) {
  // Qt takes milliseconds, so a 60 s limit becomes 60000.
  const bool ended =
      process_.waitForFinished(static_cast<int>(std::chrono::milliseconds(limit).count()));
  Read();
  // A timeout or a crash gives -1, because the exit code means nothing then.
  return ended && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

const std::string& RunningProgram::Errors() {
  Read();
  return errors_;
}

}  // namespace orvantix::tests
