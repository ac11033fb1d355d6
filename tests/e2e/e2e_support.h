// Files and media checks for the end-to-end tests.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/loopback_client.h"
#include "tests/support/temp_folder.h"

namespace orvantix::tests {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

// What an independent tool (gst-discoverer-1.0) reads from a media file.
struct MediaInfo {
  bool ok = false;
  int width = 0;
  int height = 0;
  double seconds = 0;
  double frameRate = 0;
  std::string raw;
};
MediaInfo Discover(const std::filesystem::path& file);

using testsupport::FreePort;

// The environment of the program under test: offscreen, the given virtual
// camera, settings in `config`, data in `data`, temporary files in `temp`,
// the C locale and the shipped data of the source tree.
QProcessEnvironment ProgramEnvironment(const std::string& camera,
                                       const std::filesystem::path& config,
                                       const std::filesystem::path& data,
                                       const std::filesystem::path& temp);

// The folders of one program under test, made under a temporary home:
// settings, data, videos and temporary files.
struct ProgramFolders {
  ProgramFolders();
  std::filesystem::path SettingsFile() const { return config / "Orvantix" / "Orvantix.ini"; }
  // The settings: the video folder, then `lines` ("Key=value\n" each).
  void WriteSettings(const std::string& lines) const;
  QProcessEnvironment EnvironmentFor(const std::string& camera) const {
    return ProgramEnvironment(camera, config, data, temp);
  }

  testsupport::TempFolder home;
  std::filesystem::path config = home.Path() / "config";
  std::filesystem::path data = home.Path() / "data";
  std::filesystem::path videos = home.Path() / "videos";
  std::filesystem::path temp = home.Path() / "tmp";
};

// The program under test, started with an environment of its own; what it
// says on standard error is kept. It is killed when this ends.
class RunningProgram {
 public:
  explicit RunningProgram(const QProcessEnvironment& env);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Start(const QStringList& arguments);
  // Waits until standard error holds `text`; false when the program ended
  // or the time ran out first.
  bool WaitForLine(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60));
  // `text` on the program's standard input, then its end.
  void Answer(const std::string& text);
  void Signal(int signal);
  // SIGTERM, as the service manager ends it; true when it ended normally
  // with status 0.
  bool Stop();
  void Kill();
  // Waits for the program to end by itself; its exit status, or -1 when it
  // did not end normally in time.
  int WaitForExit(std::chrono::seconds limit);
  bool Running() const { return process_.state() == QProcess::Running; }
  const std::string& Errors();

 private:
  void Read() { errors_ += process_.readAllStandardError().toStdString(); }
  QProcess process_;
  std::string errors_;
};

// Debian's telnet client on a port of ours; its screen so far.
class TelnetSession {
 public:
  // Standard input is a pipe: the client sends what it is given as it
  // comes, "\n" as CR LF, and negotiates nothing on a port of our own.
  explicit TelnetSession(int port);
  ~TelnetSession();
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;
  bool Started();
  void Type(const std::string& text);
  // Waits until `text` has been shown after what was seen before.
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20));
  bool WaitForExit();
  const std::string& Screen() const { return screen_; }

 private:
  QProcess telnet_;
  std::string screen_;
  std::size_t seen_ = 0;
};

}  // namespace orvantix::tests
