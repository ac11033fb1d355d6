// The real program killed in the middle of a recording, and again in the
// middle of the repair: the next start makes the recording whole, logs it
// once, and a start after that does nothing more. The files are read by
// an independent tool (ffprobe).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Run(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(60000)) return "timeout";
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

// Frames that decode, counted by reading them all.
int DecodableFrames(const fs::path& file) {
  const std::string out = Run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of",
                                          "default=nw=1:nk=1", QString::fromStdString(file)});
  return std::atoi(out.c_str());
}

// What the file says of its length: a number, or "N/A".
std::string Duration(const fs::path& file) {
  return Run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                         "default=nw=1:nk=1", QString::fromStdString(file)});
}

// The time of the first frame read after a seek to `seconds`.
double FrameAfterSeek(const fs::path& file, double seconds) {
  const std::string out =
      Run("ffprobe", {"-v", "error", "-read_intervals", QString::number(seconds) + "%+#1",
                      "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0",
                      QString::fromStdString(file)});
  return out.empty() ? -1 : std::atof(out.c_str());
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

class RecoveryEndToEnd : public ::testing::Test, protected ProgramFolders {
 protected:
  QProcessEnvironment Environment(const std::string& size) const {
    QProcessEnvironment env = EnvironmentFor("scene:2,600");
    env.insert("ORVANTIX_VIRTUAL_CAMERA_SIZE", QString::fromStdString(size));
    return env;
  }
  // Records for `seconds`, and on until the file holds `frames` decodable
  // frames (a loaded machine records fewer in that time), then kills the
  // program; the file it was writing.
  fs::path RecordAndKill(const QProcessEnvironment& env, std::chrono::seconds seconds, int frames) {
    RunningProgram program(env);
    EXPECT_TRUE(program.Start({"/START"}));
    const std::string started = "recording started: ";
    const bool recording = program.WaitForLine(started);
    EXPECT_TRUE(recording);
    if (!recording) return {};
    std::this_thread::sleep_for(seconds);
    const std::string& errors = program.Errors();
    const std::size_t at = errors.find(started) + started.size();
    const fs::path file = errors.substr(at, errors.find('\n', at) - at);
    // The limit only ends a recording that has stopped.
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (program.Running() && DecodableFrames(file) < frames &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(500ms);
    program.Kill();
    return file;
  }
  std::string Log() const { return ReadFile(data / "Orvantix" / "kelvralog.html"); }
  std::string Journal() const { return ReadFile(data / "Orvantix" / "recordings.journal"); }
  // The recording's rows: its Play link and its recovery message.
  void ExpectLoggedOnce(const fs::path& file) {
    const std::string log = Log();
    EXPECT_EQ(Count(log, "file://" + file.string() + "\">Play</A>"), 1u) << log;
    EXPECT_EQ(Count(log, "Recording recovered after an unexpected stop: " +
                             file.filename().string() + "</TD>"),
              1u)
        << log;
  }
  // Complete, seekable, and nearly every frame of the killed file.
  void ExpectWhole(const fs::path& file, int framesBefore, double fps) {
    const int frames = DecodableFrames(file);
    EXPECT_GE(frames, framesBefore * 95 / 100);
    const std::string duration = Duration(file);
    EXPECT_NEAR(std::atof(duration.c_str()), frames / fps, 1.5 / fps) << duration;
    const double middle = frames / fps / 2;
    EXPECT_NEAR(FrameAfterSeek(file, middle), middle, 1.0);
  }
  // A start after the repair: nothing more to do.
  void ExpectNothingMoreAtTheNextStart(const QProcessEnvironment& env, const fs::path& file) {
    const std::string bytes = ReadFile(file);
    const std::string log = Log();
    RunningProgram program(env);
    ASSERT_TRUE(program.Start({}));
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(program.Stop());
    EXPECT_EQ(program.Errors().find("repair"), std::string::npos) << program.Errors();
    EXPECT_TRUE(ReadFile(file) == bytes);
    EXPECT_EQ(Log(), log);
  }
};

TEST_F(RecoveryEndToEnd, ARecordingKilledMidwayIsWholeAfterTheNextStart) {
  WriteSettings("");
  const QProcessEnvironment env = Environment("640x480");
  const fs::path file = RecordAndKill(env, 10s, 30);
  ASSERT_TRUE(fs::exists(file)) << file;
  ASSERT_NE(Journal().find("file=" + file.string()), std::string::npos);
  // As the kill left it: no length a player could show.
  const std::string before = Duration(file);
  EXPECT_TRUE(before == "N/A" || std::atof(before.c_str()) == 0) << before;
  const int framesBefore = DecodableFrames(file);
  ASSERT_GE(framesBefore, 30);

  {
    RunningProgram program(env);
    ASSERT_TRUE(program.Start({"/START"}));
    ASSERT_TRUE(program.WaitForLine("watch on")) << program.Errors();
    ASSERT_TRUE(program.Stop());
    const std::string& errors = program.Errors();
    const std::size_t repaired = errors.find("recording repaired: " + file.string());
    ASSERT_NE(repaired, std::string::npos) << errors;
    // /START waited for the repair.
    EXPECT_LT(repaired, errors.find("watch on"));
  }
  ExpectWhole(file, framesBefore, 5.0);
  ExpectLoggedOnce(file);
  EXPECT_EQ(Journal().find("[recording]"), std::string::npos) << Journal();

  ExpectNothingMoreAtTheNextStart(env, file);
}

TEST_F(RecoveryEndToEnd, AKillDuringTheRepairLosesNothing) {
  WriteSettings("CaptureFPS=25\n");
  // A larger file, so the repair takes long enough to be caught at it.
  const QProcessEnvironment env = Environment("1280x720");
  const fs::path file = RecordAndKill(env, 12s, 100);
  ASSERT_TRUE(fs::exists(file)) << file;
  const int framesBefore = DecodableFrames(file);
  ASSERT_GE(framesBefore, 100);
  const std::string original = ReadFile(file);
  const std::string journal = Journal();
  const fs::path copy = file.parent_path() / ("." + file.filename().string() + ".repair");

  // Killed as soon as the repair's copy appears. Should the repair win the
  // race, the kill's scene is set again and tried once more.
  bool caught = false;
  for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
    RunningProgram program(env);
    ASSERT_TRUE(program.Start({}));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(copy) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(200us);
    program.Kill();
    caught = Journal() == journal;
    if (caught) break;
    fs::remove(copy);
    WriteFile(file, original);
    WriteFile(data / "Orvantix" / "recordings.journal", journal);
    WriteFile(data / "Orvantix" / "kelvralog.html", ReadFile(data / "Orvantix" / "kelvradft.html"));
  }
  ASSERT_TRUE(caught) << "the repair always ended before the kill";
  // The original stays as it was until its repaired copy replaces it.
  EXPECT_TRUE(ReadFile(file) == original);
  EXPECT_EQ(Count(Log(), file.filename().string()), 0u);

  {
    RunningProgram program(env);
    ASSERT_TRUE(program.Start({}));
    ASSERT_TRUE(program.WaitForLine("repair of unfinished recordings done")) << program.Errors();
    ASSERT_TRUE(program.Stop());
  }
  EXPECT_FALSE(fs::exists(copy));
  ExpectWhole(file, framesBefore, 25.0);
  ExpectLoggedOnce(file);
  EXPECT_EQ(Journal().find("[recording]"), std::string::npos) << Journal();

  ExpectNothingMoreAtTheNextStart(env, file);
}

}  // namespace
}  // namespace orvantix::tests
