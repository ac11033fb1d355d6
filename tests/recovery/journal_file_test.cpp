/*
 * Checks the recovery journal. FormatJournal and ParseJournal turn entries, each an owner and an
 * unfinished recording, into [recording] sections of key=value lines and back, escaping any
 * character a field may hold. Damaged text keeps the entries that can be read and lists problems
 * by line number. JournalFile shares one file among several owners: each adds a recording when it
 * starts and removes it once logged, and sees only its own. Reading prefixes each problem with the
 * path, and the next write rewrites the file without the damage. A journal that cannot be read is
 * reported and never replaced. RecordingStarting and RecordingLogged return "" on success and the
 * failure text otherwise.
 */
#include "app/recovery/journal_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/not_a_file.h"
#include "tests/support/temp_folder.h"

namespace orvantix::recovery {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

UnfinishedRecording Recording(const std::string& file) {
  UnfinishedRecording r;
  r.file = file;
  r.startText = "05/28/02 22:19:26";
  r.startTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1022624366123));
  r.camera = "Test camera";
  r.threshold = 1.2f;
  return r;
}

TEST(JournalFormat, RoundTripKeepsEveryFieldWhateverItHolds) {
  // The second file name holds a newline, an equals sign, a backslash and a carriage return, each
  // of which would break a plain line-based format.
  std::vector<JournalEntry> entries = {
      {"/home/a/.config/Orvantix", Recording("/videos/121226-172721.avi")},
      {"/other/Orvantix", Recording("/videos/odd name\nwith=line\\breaks\r.avi")},
  };
  // Brackets, an equals sign and a hash, which could read as a section header, a separator or a
  // comment.
  entries[1].recording.camera = "Cam [1] = #2";
  entries[1].recording.threshold = 8;
  const JournalContents read = ParseJournal(FormatJournal(entries));
  // gtest streams the message only when the check fails, so problems[0] is read only when it
  // exists.
  EXPECT_TRUE(read.problems.empty()) << read.problems[0];
  ASSERT_EQ(read.entries.size(), 2u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const UnfinishedRecording& want = entries[i].recording;
    const UnfinishedRecording& got = read.entries[i].recording;
    EXPECT_EQ(read.entries[i].owner, entries[i].owner);
    EXPECT_EQ(got.file, want.file);
    EXPECT_EQ(got.startText, want.startText);
    EXPECT_EQ(got.startTime, want.startTime);
    EXPECT_EQ(got.camera, want.camera);
    EXPECT_EQ(got.threshold, want.threshold);
  }
}

TEST(JournalFormat, DamagedTextKeepsWhatCanBeReadAndSaysWhatCannot) {
  // The smallest entry that parses: a file and a start time; no owner is needed.
  const std::string good = "[recording]\nfile=/v/a.avi\nstarted_ms=1000\n";
  struct Case {
    const char* name;
    std::string text;
    std::size_t entries;
    std::string problem;  // the start of the first problem; empty: none
  };
  // A problem cites the line where it was found, or for a missing field the line of the entry's
  // header. A start time that is not a number drops its whole entry. Any entry that is complete is
  // kept, whether it comes before or after the damage. CR LF line ends are read without complaint.
  const std::vector<Case> cases = {
      {"empty", "", 0, ""},
      {"only the header", "# comment\n", 0, ""},
      {"cut off in the middle of a line", good + "[recording]\nfile=/v/b.avi\nstar", 1,
       "line 6: not understood"},
      {"entry without a start time", "[recording]\nfile=/v/b.avi\n" + good, 1,
       "the entry of line 1 has no start time"},
      {"entry without a file", "[recording]\nstarted_ms=5\n" + good, 1,
       "the entry of line 1 has no file"},
      {"start time not a number", "[recording]\nfile=/v/b.avi\nstarted_ms=12x\n", 0,
       "line 3: not understood"},
      {"broken escape", good + "camera=a\\q\n", 1, "line 4: a broken escape"},
      {"a line outside any entry", "file=/v/c.avi\n" + good, 1, "line 1: not understood"},
      {"binary garbage", std::string("\x00\xff\x01[rec", 7) + "\n" + good, 1,
       "line 1: not understood"},
      {"CR LF line ends", "[recording]\r\nfile=/v/a.avi\r\nstarted_ms=1000\r\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalContents read = ParseJournal(c.text);
    EXPECT_EQ(read.entries.size(), c.entries);
    if (c.problem.empty()) {
      EXPECT_TRUE(read.problems.empty()) << read.problems[0];
    } else {
      ASSERT_FALSE(read.problems.empty());
      // rfind at position 0 checks that the problem begins with the expected text.
      EXPECT_EQ(read.problems[0].rfind(c.problem, 0), 0u) << read.problems[0];
    }
    // Every entry kept is the good one.
    for (const JournalEntry& e : read.entries) EXPECT_EQ(e.recording.file, "/v/a.avi");
  }
}

TEST(JournalFile, EachOwnerSeesAndClearsOnlyItsOwnRecordings) {
  TempFolder folder;
  // Two owners share one file.
  const fs::path path = folder.Path() / JournalFile::kFileName;
  JournalFile mine(path, "/config/a");
  JournalFile theirs(path, "/config/b");
  // With no file yet, there is nothing to read and no problem.
  EXPECT_TRUE(mine.Read().entries.empty());

  EXPECT_EQ(mine.RecordingStarting(Recording("/v/1.avi")), "");
  EXPECT_EQ(theirs.RecordingStarting(Recording("/v/2.avi")), "");
  ASSERT_EQ(mine.Read().entries.size(), 1u);
  EXPECT_EQ(mine.Read().entries[0].recording.file, "/v/1.avi");
  // The file is created readable and writable by its owner only.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Clearing a file of the other owner's leaves it noted.
  EXPECT_EQ(mine.RecordingLogged("/v/2.avi"), "");
  ASSERT_EQ(theirs.Read().entries.size(), 1u);
  EXPECT_EQ(mine.RecordingLogged("/v/1.avi"), "");
  EXPECT_TRUE(mine.Read().entries.empty());
  EXPECT_EQ(theirs.Read().entries.size(), 1u);
}

TEST(JournalFile, ADamagedFileIsReportedAndMendedByTheNextWrite) {
  TempFolder folder;
  const fs::path path = folder.Path() / JournalFile::kFileName;
  WriteText(path, "[recording]\nowner=/c\nfile=/v/1.avi\nstarted_ms=1\n[recording]\nowner=/c\nfi");
  JournalFile journal(path, "/c");
  const JournalContents read = journal.Read();
  ASSERT_EQ(read.entries.size(), 1u);
  ASSERT_EQ(read.problems.size(), 2u);
  // Problems come in file order, each with the path and the words "it is ignored".
  EXPECT_EQ(read.problems[0], path.string() + ", line 7: not understood; it is ignored");
  EXPECT_EQ(read.problems[1], path.string() + ", the entry of line 5 has no file; it is ignored");

  // A write rewrites the file from the entries it could read, dropping the damage; with none left,
  // not even a header remains.
  EXPECT_EQ(journal.RecordingLogged("/v/1.avi"), "");
  EXPECT_TRUE(journal.Read().problems.empty());
  EXPECT_EQ(ReadText(path).find("[recording]"), std::string::npos);
}

TEST(JournalFile, AFolderThatCannotHoldTheJournalIsSaid) {
  TempFolder folder;
  // Its parent is a regular file: fails the same way for root.
  WriteText(folder.Path() / "plain", "x");
  // Nothing can be created under a regular file.
  JournalFile journal(folder.Path() / "plain" / JournalFile::kFileName, "/c");
  const std::string failure = journal.RecordingStarting(Recording("/v/1.avi"));
  // The failure text names the path.
  EXPECT_NE(failure.find("plain"), std::string::npos) << failure;
  // The failed write left nothing, and reading the impossible path reports nothing.
  EXPECT_TRUE(journal.Read().entries.empty());
  EXPECT_TRUE(journal.Read().problems.empty());
}

// A journal that cannot be read is said at start-up, and no change replaces
// it: the next start must still find what it holds.
struct UnreadableJournal {
  std::string name;
  // Makes the unreadable thing at the path.
  std::function<void(const fs::path&)> arrange;
  // True while the path is still exactly as arranged.
  std::function<bool(const fs::path&)> untouched;
  // The reason expected after "cannot be read: ".
  std::string reason;
};

// Makes gtest print only the case's name instead of the bytes of the struct.
void PrintTo(const UnreadableJournal& c, std::ostream* out) { *out << c.name; }

std::vector<UnreadableJournal> UnreadableJournals() {
  using testsupport::NotAFile;
  std::vector<UnreadableJournal> cases;
  for (const NotAFile kind : testsupport::kNotAFileKinds) {
    cases.push_back({testsupport::NameOf(kind),
                     [kind](const fs::path& p) { testsupport::MakeNotAFile(p, kind); },
                     [kind](const fs::path& p) { return testsupport::IsStill(p, kind); },
                     "not a regular file"});
  }
  // 4 << 20 is 4194304, so this file is one byte over the limit named in the reason; made sparse
  // so it takes almost no disk space.
  constexpr std::uint64_t kOver = (4 << 20) + 1;
  cases.push_back({"OverTheLimit", [](const fs::path& p) { testsupport::MakeSparseFile(p, kOver); },
                   [](const fs::path& p) { return fs::file_size(p) == kOver; },
                   "larger than 4194304 bytes"});
  return cases;
}

class JournalFileUnreadableTest : public ::testing::TestWithParam<UnreadableJournal> {};

TEST_P(JournalFileUnreadableTest, IsSaidAndNeverReplaced) {
  const UnreadableJournal& c = GetParam();
  TempFolder folder;
  const fs::path path = folder.Path() / JournalFile::kFileName;
  c.arrange(path);
  JournalFile journal(path, "/c");
  const std::string said = path.string() + " cannot be read: " + c.reason;
  const JournalContents read = journal.Read();
  EXPECT_TRUE(read.entries.empty());
  EXPECT_EQ(read.problems, std::vector<std::string>{said});
  // Both writes give the read failure itself as their error, and leave the file as it was.
  EXPECT_EQ(journal.RecordingStarting(Recording("/v/1.avi")), said);
  EXPECT_EQ(journal.RecordingLogged("/v/1.avi"), said);
  EXPECT_TRUE(c.untouched(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalFileUnreadableTest,
                         ::testing::ValuesIn(UnreadableJournals()),
                         [](const ::testing::TestParamInfo<UnreadableJournal>& test) {
                           // The test names come from each case's name.
                           return test.param.name;
                         });

}  // namespace
}  // namespace orvantix::recovery
