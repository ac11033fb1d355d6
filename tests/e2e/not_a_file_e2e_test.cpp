// The real program with a FIFO (no writer), a link to /dev/zero or a folder
// where it expects the settings, the recordings journal or the trace: it
// says so on stderr at once and never waits on it nor reads it without end.
// The settings end the program with status 1; the others leave it running
// until SIGTERM ends it the normal way. What was there stays as it was.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/support/not_a_file.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::NotAFile;

class NotAFileEndToEnd : public ::testing::TestWithParam<NotAFile>, protected ProgramFolders {
 protected:
  ~NotAFileEndToEnd() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
  }

  void Start(const QStringList& arguments, const std::string& camera = "scene") {
    program_.setProcessEnvironment(EnvironmentFor(camera));
    program_.start(ORVANTA_BINARY_DIR "/app/orvantix", arguments);
    ASSERT_TRUE(program_.waitForStarted(10000));
  }
  // Waits until stderr holds `text`; false when the program ended or the
  // time ran out first.
  bool WaitForError(const std::string& text, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      errors_ += program_.readAllStandardError().toStdString();
      if (errors_.find(text) != std::string::npos) return true;
      if (program_.state() != QProcess::Running) return false;
      program_.waitForReadyRead(100);
    }
    return false;
  }
  // Ends the program the way the service manager does; true when it ended
  // normally with status 0.
  bool Terminate() {
    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    const bool ended = program_.waitForFinished(30000);
    errors_ += program_.readAllStandardError().toStdString();
    return ended && program_.exitStatus() == QProcess::NormalExit && program_.exitCode() == 0;
  }

  QProcess program_;
  std::string errors_;
};

TEST_P(NotAFileEndToEnd, InPlaceOfTheSettingsTheProgramEndsWithStatus1) {
  const fs::path settings = SettingsFile();
  testsupport::MakeNotAFile(settings, GetParam());
  const std::string said =
      "orvantix: cannot read the settings " + settings.string() + ": not a regular file\n";
  for (const QStringList& arguments :
       {QStringList{"/START"}, QStringList{"--set-remote-password"}}) {
    SCOPED_TRACE(arguments.join(" ").toStdString());
    errors_.clear();
    Start(arguments);
    program_.write("Secret7\n");
    program_.closeWriteChannel();
    ASSERT_TRUE(program_.waitForFinished(60000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 1);
    errors_ += program_.readAllStandardError().toStdString();
    EXPECT_NE(errors_.find(said), std::string::npos) << errors_;
    EXPECT_TRUE(testsupport::IsStill(settings, GetParam()));
  }
}

TEST_P(NotAFileEndToEnd, InPlaceOfTheJournalRecordingsGoOnWithoutIt) {
  WriteSettings("");
  fs::create_directories(data / "Orvantix");
  const fs::path journal = data / "Orvantix" / "recordings.journal";
  testsupport::MakeNotAFile(journal, GetParam());
  const std::string reason = journal.string() + " cannot be read: not a regular file";
  Start({"/START"}, "scene:1,600");
  ASSERT_TRUE(WaitForError("recording journal " + reason)) << errors_;
  // A recording cannot be noted in it, and says why; the file stays.
  ASSERT_TRUE(WaitForError("recording started: ")) << errors_;
  ASSERT_TRUE(WaitForError("recording journal not written: " + reason)) << errors_;
  EXPECT_TRUE(Terminate()) << errors_;
  EXPECT_TRUE(testsupport::IsStill(journal, GetParam()));
}

TEST_P(NotAFileEndToEnd, InPlaceOfTheTraceTheProgramRunsUntraced) {
  WriteSettings("");
  const fs::path trace = temp / "KelvraDebug.dat";
  testsupport::MakeNotAFile(trace, GetParam());
  Start({"/DEBUG"});
  const std::string reason =
      GetParam() == NotAFile::kLinkToDevZero ? "a symbolic link" : "not a regular file";
  ASSERT_TRUE(WaitForError("orvantix: cannot open the trace file " + trace.string() + ": " +
                           reason + "; running untraced"))
      << errors_;
  EXPECT_TRUE(Terminate()) << errors_;
  EXPECT_TRUE(testsupport::IsStill(trace, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileEndToEnd, ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<NotAFile>& kind) {
                           return testsupport::NameOf(kind.param);
                         });

}  // namespace
}  // namespace orvantix::tests
