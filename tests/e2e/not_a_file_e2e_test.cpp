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

class NotAFileEndToEnd : public ::testing::TestWithParam<NotAFile>, protected ProgramFolders {};

TEST_P(NotAFileEndToEnd, InPlaceOfTheSettingsTheProgramEndsWithStatus1) {
  const fs::path settings = SettingsFile();
  testsupport::MakeNotAFile(settings, GetParam());
  const std::string said =
      "orvantix: cannot read the settings " + settings.string() + ": not a regular file\n";
  for (const QStringList& arguments :
       {QStringList{"/START"}, QStringList{"--set-remote-password"}}) {
    SCOPED_TRACE(arguments.join(" ").toStdString());
    RunningProgram program(EnvironmentFor("scene"));
    ASSERT_TRUE(program.Start(arguments));
    program.Answer("Secret7\n");
    EXPECT_EQ(program.WaitForExit(60s), 1);
    EXPECT_NE(program.Errors().find(said), std::string::npos) << program.Errors();
    EXPECT_TRUE(testsupport::IsStill(settings, GetParam()));
  }
}

TEST_P(NotAFileEndToEnd, InPlaceOfTheJournalRecordingsGoOnWithoutIt) {
  WriteSettings("");
  fs::create_directories(data / "Orvantix");
  const fs::path journal = data / "Orvantix" / "recordings.journal";
  testsupport::MakeNotAFile(journal, GetParam());
  const std::string reason = journal.string() + " cannot be read: not a regular file";
  RunningProgram program(EnvironmentFor("scene:1,600"));
  ASSERT_TRUE(program.Start({"/START"}));
  ASSERT_TRUE(program.WaitForLine("recording journal " + reason)) << program.Errors();
  // A recording cannot be noted in it, and says why; the file stays.
  ASSERT_TRUE(program.WaitForLine("recording started: ")) << program.Errors();
  ASSERT_TRUE(program.WaitForLine("recording journal not written: " + reason)) << program.Errors();
  EXPECT_TRUE(program.Stop()) << program.Errors();
  EXPECT_TRUE(testsupport::IsStill(journal, GetParam()));
}

TEST_P(NotAFileEndToEnd, InPlaceOfTheTraceTheProgramRunsUntraced) {
  WriteSettings("");
  const fs::path trace = temp / "KelvraDebug.dat";
  testsupport::MakeNotAFile(trace, GetParam());
  RunningProgram program(EnvironmentFor("scene"));
  ASSERT_TRUE(program.Start({"/DEBUG"}));
  const std::string reason =
      GetParam() == NotAFile::kLinkToDevZero ? "a symbolic link" : "not a regular file";
  ASSERT_TRUE(program.WaitForLine("orvantix: cannot open the trace file " + trace.string() + ": " +
                                  reason + "; running untraced"))
      << program.Errors();
  EXPECT_TRUE(program.Stop()) << program.Errors();
  EXPECT_TRUE(testsupport::IsStill(trace, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileEndToEnd, ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<NotAFile>& kind) {
                           return testsupport::NameOf(kind.param);
                         });

}  // namespace
}  // namespace orvantix::tests
