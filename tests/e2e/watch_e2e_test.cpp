// The real program, offscreen, watching the virtual camera: a scripted
// motion must give one complete recording, its log row and its trace.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls the activity log until a Play link appears, then ends the program with SIGTERM. The run
// must leave exactly one AVI named after its start time, 640 x 480 and about 13 s long, a log row
// holding its name and a 4% cell, and the trace line of every stage listed below.
TEST(WatchEndToEnd, ScriptedMotionRecordsOneLoggedAvi) {
  const ProgramFolders folders;
  // Ten seconds after the end of activity; base refresh never gets in the way.
  folders.WriteSettings("RecStop=1\nTimeType=1\nNewBase=7\n");

  // The scene reaches the program only through this environment, so it must be set on the process
  // before it starts.
  QProcessEnvironment env = folders.EnvironmentFor("scene:12,3");

  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(ORVANTA_BINARY_DIR "/app/orvantix", {"/START", "/DEBUG"});
  ASSERT_TRUE(program.waitForStarted(10000));

  const fs::path log = folders.data / "Orvantix" / "kelvralog.html";
  // The loop also ends when the program exits early, so a crash is not waited out for the full 60
  // s. SIGTERM is sent either way, and the checks below judge what was written.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline &&
         ReadFile(log).find(">Play</A>") == std::string::npos &&
         program.state() == QProcess::Running)
    std::this_thread::sleep_for(250ms);
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  // NormalExit with code 0 means the signal was handled and the program closed itself.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);

  std::vector<fs::path> recordings;
  for (const auto& entry : fs::directory_iterator(folders.videos))
    if (entry.path().extension() == ".avi") recordings.push_back(entry.path());
  // This is fatal so that recordings[0] below always exists.
  ASSERT_EQ(recordings.size(), 1u);
  // "12/11/26 14:03:07" in the C locale gives 121126-140307.avi.
  EXPECT_TRUE(
      std::regex_match(recordings[0].filename().string(), std::regex(R"(\d{6}-\d{6}\.avi)")))
      << recordings[0];

  const MediaInfo info = Discover(recordings[0]);
  ASSERT_TRUE(info.ok) << info.raw;
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  // Three seconds of motion and ten after it, give or take a tick and the
  // frames around the edges.
  EXPECT_NEAR(info.seconds, 13.0, 2.0) << info.raw;

  const std::string row = ReadFile(log);
  EXPECT_NE(row.find(recordings[0].filename().string()), std::string::npos);
  EXPECT_NE(row.find("<TD ALIGN=RIGHT> 4%</TD>"), std::string::npos);

  // The signal closed the window the normal way: the position was stored.
  EXPECT_NE(ReadFile(folders.SettingsFile()).find("PosLeft=1000"), std::string::npos);

  // Each line is searched for anywhere in the trace, so their order is not checked. Trace lines
  // end in CRLF.
  const std::string trace = ReadFile(folders.temp / "KelvraDebug.dat");
  for (const char* line :
       {" - Init - Orvanta V1.0\r\n", " - Start - Step 3\r\n", " - Frame_Handler - Step 4\r\n",
        " - Frame_Handler - Initiate Start\r\n", " - Frame_Handler - Set outfile\r\n",
        " - Timer_2 - Step 4\r\n", " - Frame_Handler - Initiate Stop (variable recording time)\r\n",
        " - Timer_1 - Countdown ending period\r\n", " - Suspend - Step 4\r\n",
        " - Stream_Callback - Begin\r\n", " - Frame_Callback - End\r\n", " - Stop - Step 3\r\n",
        " - End - Unload completed\r\n"})
    EXPECT_NE(trace.find(line), std::string::npos) << line;
}

// A program of its own folders, offscreen, on the virtual camera.
class Watch : public ProgramFolders {
 public:
  // The environment is built once per instance from the scene text and reused for every program
  // this Watch starts.
  explicit Watch(const std::string& scene = "scene") : env_(EnvironmentFor(scene)) {}
  void Settings(const std::string& lines) const { WriteSettings(lines); }
  void Start(QProcess& program, const QStringList& arguments) {
    program.setProcessEnvironment(env_);
    program.start(ORVANTA_BINARY_DIR "/app/orvantix", arguments);
    ASSERT_TRUE(program.waitForStarted(10000));
  }
  // Waits until `done` holds or the program ends; false on the deadline.
  static bool WaitFor(QProcess& program, const std::function<bool()>& done,
                      std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (program.state() != QProcess::Running) return done();
      program.waitForReadyRead(100);
    }
    return false;
  }
  static void Signal(QProcess& program, int signal) {
    ::kill(static_cast<pid_t>(program.processId()), signal);
  }

 private:
  QProcessEnvironment env_;
};

// A stored camera that is missing must be reported on stderr without ending start-up. The program
// must then still stop on SIGTERM with code 0 and store its window position.
TEST(WatchEndToEnd, MissingStoredCameraStillLetsASignalEndTheProgram) {
  Watch watch;
  watch.Settings("Camera=9\n");  // driver 7: there is none
  QProcess program;
  watch.Start(program, {"/START"});
  std::string said;
  ASSERT_TRUE(Watch::WaitFor(
      program,
      [&] {
        // readAllStandardError consumes what it returns, so the text is accumulated across polls.
        said += program.readAllStandardError().toStdString();
        return said.find("The selected video device is currently not available.") !=
               std::string::npos;
      },
      20s))
      << said;
  std::this_thread::sleep_for(500ms);  // start-up goes on after the box
  // Confirms the program is still running, so the exit that follows is the signal's doing.
  ASSERT_EQ(program.state(), QProcess::Running);
  Watch::Signal(program, SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_NE(ReadFile(watch.config / "Orvantix" / "Orvantix.ini").find("PosLeft=1000"),
            std::string::npos);
}

// SIGHUP arrives in the middle of a long recording. The program must close the file so that it is
// readable with a positive duration, and log it.
TEST(WatchEndToEnd, HangUpFinishesAndLogsTheRunningRecording) {
  Watch watch("scene:1,60");
  watch.Settings("RecStop=1\nTimeType=1\nNewBase=7\n");
  QProcess program;
  watch.Start(program, {"/START"});
  // Returns the size of the first AVI found, or -1 while there is none.
  auto recordingSize = [&] {
    for (const auto& entry : fs::directory_iterator(watch.videos))
      if (entry.path().extension() == ".avi") return static_cast<std::int64_t>(entry.file_size());
    return std::int64_t{-1};
  };
  ASSERT_TRUE(Watch::WaitFor(
      program, [&] { return recordingSize() > 100000; }, 40s));
  Watch::Signal(program, SIGHUP);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);

  std::vector<fs::path> recordings;
  for (const auto& entry : fs::directory_iterator(watch.videos))
    if (entry.path().extension() == ".avi") recordings.push_back(entry.path());
  ASSERT_EQ(recordings.size(), 1u);
  const MediaInfo info = Discover(recordings[0]);
  EXPECT_TRUE(info.ok) << info.raw;
  EXPECT_GT(info.seconds, 0.0) << info.raw;
  EXPECT_NE(ReadFile(watch.data / "Orvantix" / "kelvralog.html").find(recordings[0].filename()),
            std::string::npos);
}

TEST(WatchEndToEnd, OneProgramPerSettingsFolder) {
  Watch first;
  first.Settings("");
  QProcess running;
  first.Start(running, {});
  ASSERT_TRUE(Watch::WaitFor(
      running, [&] { return fs::exists(first.config / "Orvantix" / "Orvantix.lock"); }, 20s));
  std::this_thread::sleep_for(500ms);

  QProcess second;
  // It is started with the first Watch's environment, so it shares the same settings folder.
  first.Start(second, {});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(second.exitCode(), 0);
  EXPECT_NE(second.readAllStandardError().toStdString().find(
                "Orvanta is already running with the settings in " +
                (first.config / "Orvantix").string()),
            std::string::npos);

  // Another camera, with settings of its own, runs beside it.
  Watch other;
  other.Settings("");
  QProcess beside;
  other.Start(beside, {});
  // A timeout here means the program beside the first one is still running after 3 s.
  EXPECT_FALSE(beside.waitForFinished(3000));
  for (QProcess* program : {&running, &beside}) {
    EXPECT_EQ(program->state(), QProcess::Running);
    Watch::Signal(*program, SIGTERM);
    EXPECT_TRUE(program->waitForFinished(15000));
    EXPECT_EQ(program->exitCode(), 0);
  }
}

}  // namespace
}  // namespace orvantix::tests
