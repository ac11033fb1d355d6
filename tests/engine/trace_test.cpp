/*
 * Tests the Tracer's checks when opening its trace file. Open must refuse symbolic links,
 * hard-linked files, FIFOs, folders and files of another owner, give the matching OpenError text,
 * and leave IsOpen false so a later Trace writes nothing. Each refusal case is a RefusedCase whose
 * arrange step builds the path before a fresh Tracer opens it. The last test checks that a new
 * trace is made owner-only and that reopening one's own file appends and keeps its mode.
 */
#include "app/engine/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "app/engine/clock.h"
#include "platform/system/unique_fd.h"
#include "tests/support/files.h"
#include "tests/support/not_a_file.h"
#include "tests/support/temp_folder.h"

namespace orvantix {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

// Owner given to the trace when the test runs as root.
constexpr uid_t kNobody = 65534;

// lstat reads the path itself, not a link target; 07777 keeps the permission and special bits
// only.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// What the trace's folder may hold in its place, put there by somebody
// else: the tracer must refuse it at once and write nothing anywhere.
struct RefusedCase {
  std::string name;
  // Builds what sits at the trace path, optionally also a file at elsewhere that must stay as it
  // was.
  std::function<void(const fs::path& trace, const fs::path& elsewhere)> arrange;
  std::string reason;
};

// Lets gtest print a case by name instead of its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

const RefusedCase kRefusedCases[] = {
    {"SymlinkToAFileOfTheUser",
     [](const fs::path& trace, const fs::path& elsewhere) {
       WriteText(elsewhere, "precious\n");
       fs::create_symlink(elsewhere, trace);
     },
     "a symbolic link"},
    {"SymlinkToNothingYet",
     [](const fs::path& trace, const fs::path& elsewhere) { fs::create_symlink(elsewhere, trace); },
     "a symbolic link"},
    {"HardLinkToAFileOfTheUser",
     [](const fs::path& trace, const fs::path& elsewhere) {
       WriteText(elsewhere, "precious\n");
       fs::create_hard_link(elsewhere, trace);
     },
     "a file with other names (a hard link)"},
    {"Fifo",
     [](const fs::path& trace, const fs::path&) {
       testsupport::MakeNotAFile(trace, testsupport::NotAFile::kFifo);
     },
     "not a regular file"},
    {"Folder",
     [](const fs::path& trace, const fs::path&) {
       testsupport::MakeNotAFile(trace, testsupport::NotAFile::kFolder);
     },
     "not a regular file"},
    {"LinkToDevZero",
     [](const fs::path& trace, const fs::path&) {
       testsupport::MakeNotAFile(trace, testsupport::NotAFile::kLinkToDevZero);
     },
     "a symbolic link"},
};

class TracerRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TracerRefusalTest, WritesNothingAnywhere) {
  TempFolder temp;
  const fs::path trace = temp.Path() / "KelvraDebug.dat";
  const fs::path elsewhere = temp.Path() / "elsewhere";
  GetParam().arrange(trace, elsewhere);
  // Read after arrange, so the later check shows the tracer neither made nor removed the file at
  // elsewhere.
  const bool existed = fs::exists(elsewhere);
  SystemClock clock;
  Tracer tracer(clock);
  EXPECT_FALSE(tracer.Open(trace.string()));
  EXPECT_EQ(tracer.OpenError(), GetParam().reason);
  EXPECT_FALSE(tracer.IsOpen());
  tracer.Trace("Init", "must go nowhere");
  EXPECT_EQ(fs::exists(elsewhere), existed);
  if (existed) {
    EXPECT_EQ(ReadText(elsewhere), "precious\n");
  }
}

// Case names become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, TracerRefusalTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& test) {
                           return test.param.name;
                         });

TEST(TracerTest, AFileOfAnotherUserIsRefused) {
  TempFolder temp;
  const fs::path trace = temp.Path() / "KelvraDebug.dat";
  WriteText(trace, "theirs\n");
  ::chmod(trace.c_str(), 0666);
  SystemClock clock;
  Tracer tracer(clock);
  // Only root can chown, so the non-root run passes a different expected owner instead.
  if (::geteuid() == 0) {
    // As CI runs: root must not append to a file another user left there.
    ASSERT_EQ(::chown(trace.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(tracer.Open(trace.string()));
  } else {
    // Only root can give a file away: the tracer is asked for another owner
    // than the file's.
    EXPECT_FALSE(tracer.Open(trace.string(), ::geteuid() + 1));
  }
  EXPECT_EQ(tracer.OpenError(), "owned by another user");
  tracer.Trace("Init", "must go nowhere");
  // The file keeps its text, so the refused Trace did not append.
  EXPECT_EQ(ReadText(trace), "theirs\n");
}

TEST(TracerTest, AFifoWithAReaderGetsNothing) {
  TempFolder temp;
  const fs::path fifo = temp.Path() / "KelvraDebug.dat";
  testsupport::MakeNotAFile(fifo, testsupport::NotAFile::kFifo);
  // The non-blocking reader keeps a FIFO open from blocking, so a refusal is seen rather than a
  // hang.
  const platform::system::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.IsOpen());
  SystemClock clock;
  Tracer tracer(clock);
  EXPECT_FALSE(tracer.Open(fifo.string()));
  EXPECT_EQ(tracer.OpenError(), "not a regular file");
  char byte = 0;
  EXPECT_LE(::read(reader.Get(), &byte, 1), 0);
}

TEST(TracerTest, ANewTraceIsOwnerOnlyAndAnOwnOneKeepsItsMode) {
  TempFolder temp;
  const fs::path trace = temp.Path() / "KelvraDebug.dat";
  SystemClock clock;
  {
    Tracer tracer(clock);
    ASSERT_TRUE(tracer.Open(trace.string())) << tracer.OpenError();
    tracer.Trace("Init", "first");
  }
  // The first Open created the file with owner-only permission.
  EXPECT_EQ(ModeOf(trace), 0600u);
  ::chmod(trace.c_str(), 0640);
  {
    Tracer tracer(clock);
    ASSERT_TRUE(tracer.Open(trace.string())) << tracer.OpenError();
    tracer.Trace("Init", "second");
  }
  // A second Open of one's own file keeps the changed 0640 mode and appends, since both lines are
  // present.
  EXPECT_EQ(ModeOf(trace), 0640u);
  const std::string text = ReadText(trace);
  EXPECT_NE(text.find(" - Init - first\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" - Init - second\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvantix
