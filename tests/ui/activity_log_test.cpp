/*
 * Tests an activity log that inserts an HTML table row above each marker line of a log file. Each
 * test gets a fresh temporary folder and an ActivityLog on it. Expected rows are built byte for
 * byte by helpers, so any change to the row format must change RecordingRow and MessageRow too.
 * Tests also cover creating the log from a template, clearing it, and rewrites that fail. Some
 * tests change file size limits, permissions or privileges, and restore them before finishing.
 */
#include "app/ui/activity_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fakes/engine_harness.h"
#include "tests/support/not_a_file.h"
#include "tests/support/unprivileged.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStart = "05/28/02 22:19:26";
constexpr const char* kEnd = "05/28/02 22:20:01";
// A minimal template: the marker sits on its own CRLF-ended line inside the table.
constexpr const char* kPage = "<HTML>\r\n<TABLE>\r\n<!--DATA-->\r\n</TABLE>\r\n</HTML>\r\n";

// A recording row has five cells. The threshold text comes in with its leading blank (" 4"), and
// the row appends the percent sign after it.
std::string RecordingRow(const std::string& first, const std::string& url,
                         const std::string& camera = "Cam", const std::string& threshold = " 4") {
  return "<TR><TD ALIGN=LEFT>" + first + "</TD><TD ALIGN=LEFT>" + kEnd + "</TD><TD ALIGN=LEFT>" +
         camera + "</TD><TD ALIGN=RIGHT>" + threshold + "%</TD><TD ALIGN=LEFT><A HREF=\"" + url +
         "\">Play</A></TD></TR>";
}

// A message row spans the middle three columns with the message, and puts a non-breaking space
// where the Play link would be.
std::string MessageRow(const std::string& first, const std::string& message) {
  return "<TR><TD ALIGN=LEFT>" + first + "</TD><TD ALIGN=LEFT COLSPAN=3>" + message +
         "</TD><TD ALIGN=LEFT>&nbsp;</TD></TR>";
}

class ActivityLogTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // The log is declared after folder, so it is built from an already existing folder path.
  ActivityLog log{folder.Path()};

  void Write(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement. Binary mode keeps CR
    // and LF bytes exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteLog(const std::string& bytes) { Write(log.LogPath(), bytes); }
  std::string ReadLog() const { return Read(log.LogPath()); }
  // The threshold of 4.0 shows in the row as " 4".
  void AddRecording(const std::string& first, const std::string& path = "/v/a.avi") {
    log.AddLogEntry(first, kEnd, path, "Cam", 4.0f);
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

// Each new row goes directly above the marker, below the rows added before it, so the table reads
// oldest first.
TEST_F(ActivityLogTest, RowsGoAboveTheMarkerOldestFirst) {
  WriteLog(kPage);
  AddRecording("one");
  log.AddLogEntry("two", "Mail sent to a@b.example", "", "Cam", 4.0f);
  AddRecording("three", "/v/c.avi");
  EXPECT_EQ(ReadLog(), std::string("<HTML>\r\n<TABLE>\r\n") +
                           RecordingRow("one", "file:///v/a.avi") + "\r\n" +
                           MessageRow("two", "Mail sent to a@b.example") + "\r\n" +
                           RecordingRow("three", "file:///v/c.avi") + "\r\n" +
                           "<!--DATA-->\r\n</TABLE>\r\n</HTML>\r\n");
}

// The row is inserted above every marker line, not just the first.
TEST_F(ActivityLogTest, EveryMarkerLineGetsTheRow) {
  WriteLog("<!--DATA-->\r\nmiddle\r\n<!--DATA-->\r\n");
  AddRecording("one");
  const std::string row = RecordingRow("one", "file:///v/a.avi") + "\r\n";
  EXPECT_EQ(ReadLog(), row + "<!--DATA-->\r\nmiddle\r\n" + row + "<!--DATA-->\r\n");
}

// Lines end at CRLF or at a lone CR, never at a lone LF. In "LF only", the whole file is one line
// that is not the marker, so it gets only a CRLF appended. In "empty lines kept", "\r\n", "\r" and
// "\r\n" are three empty lines. The marker line must match exactly, with no blanks and no other
// case.
TEST_F(ActivityLogTest, LinesEndAtCrOrCrLfAndAreWrittenBackWithCrLf) {
  const std::string row = RecordingRow("one", "file:///v/a.avi");
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"no marker", "<HTML>\r\n</HTML>\r\n", "<HTML>\r\n</HTML>\r\n"},
      {"indented marker", " <!--DATA-->\r\n", " <!--DATA-->\r\n"},
      {"marker with a trailing blank", "<!--DATA--> \r\n", "<!--DATA--> \r\n"},
      {"marker in other case", "<!--data-->\r\n", "<!--data-->\r\n"},
      {"LF only: one single line", "a\n<!--DATA-->\nb\n", "a\n<!--DATA-->\nb\n\r\n"},
      {"CR only", "a\r<!--DATA-->\rb", "a\r\n" + row + "\r\n<!--DATA-->\r\nb\r\n"},
      {"empty lines kept", "\r\n\r\r\n<!--DATA-->", "\r\n\r\n\r\n" + row + "\r\n<!--DATA-->\r\n"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog(c.before);
    AddRecording("one");
    EXPECT_EQ(ReadLog(), c.after);
  }
}

// A path made only of blanks counts as blank too.
TEST_F(ActivityLogTest, BlankPathMakesAMessageRow) {
  for (const char* path : {"", "   "}) {
    WriteLog("<!--DATA-->\r\n");
    log.AddLogEntry(kStart, "Error sending mail: timeout", path, "Cam", 4.0f);
    EXPECT_EQ(ReadLog(), MessageRow(kStart, "Error sending mail: timeout") + "\r\n<!--DATA-->\r\n")
        << "'" << path << "'";
  }
}

// Five characters are escaped as entities: < > & " and '. The escaping applies to the start,
// message and camera fields alike.
TEST_F(ActivityLogTest, TextsFromOutsideAreEscaped) {
  WriteLog("<!--DATA-->\r\n");
  log.AddLogEntry("<b>", "Error sending mail: 550 <a@b> & \"x\" 'y'", "", "Cam", 4.0f);
  log.AddLogEntry(kStart, kEnd, "/v/a.avi", "Cam & <Co>", 4.0f);
  EXPECT_EQ(ReadLog(),
            MessageRow("&lt;b&gt;",
                       "Error sending mail: 550 &lt;a@b&gt; &amp; &quot;x&quot; &#39;y&#39;") +
                "\r\n" + RecordingRow(kStart, "file:///v/a.avi", "Cam &amp; &lt;Co&gt;") +
                "\r\n<!--DATA-->\r\n");
}

// Path bytes outside the plain set are percent-encoded with upper-case hex, one byte at a time, so
// the UTF-8 "é" becomes %C3%A9. Slashes are kept. A relative path is first made absolute against
// the current directory.
TEST_F(ActivityLogTest, PlayLinkIsAFileUrlOfTheAbsolutePath) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/Videos/x.avi", "file:///home/u/Videos/x.avi"},
      {"/tmp/my videos/#1 100%.avi", "file:///tmp/my%20videos/%231%20100%25.avi"},
      {"/v/caf\xC3\xA9.avi", "file:///v/caf%C3%A9.avi"},
      {"/v/a\"b<c>&d.avi", "file:///v/a%22b%3Cc%3E%26d.avi"},
      {"x.avi", "file://" + fs::current_path().string() + "/x.avi"},
  };
  for (const auto& [path, url] : cases) {
    WriteLog("<!--DATA-->\r\n");
    AddRecording(kStart, path);
    EXPECT_EQ(ReadLog(), RecordingRow(kStart, url) + "\r\n<!--DATA-->\r\n") << path;
  }
}

// The threshold is printed with the fewest digits that show it, so 2.0 gives "2" and 1.2 gives
// "1.2", after a leading blank.
TEST_F(ActivityLogTest, SensitivityCellHasABlankAndTheShortestNumber) {
  const std::pair<float, const char*> cases[] = {
      {1.2f, " 1.2"}, {2.0f, " 2"}, {4.0f, " 4"}, {6.0f, " 6"}, {8.0f, " 8"}};
  for (const auto& [threshold, text] : cases) {
    WriteLog("<!--DATA-->\r\n");
    log.AddLogEntry(kStart, kEnd, "/v/a.avi", "Cam", threshold);
    EXPECT_EQ(ReadLog(),
              RecordingRow(kStart, "file:///v/a.avi", "Cam", text) + "\r\n<!--DATA-->\r\n");
  }
}

// Bytes that are not valid UTF-8, and control bytes, pass through both the file and the fields
// unchanged.
TEST_F(ActivityLogTest, BytesAreKeptAsTheyAre) {
  WriteLog("<TITLE>Prot\xE9ge \x80\x01</TITLE>\r\n<!--DATA-->\r\n");
  log.AddLogEntry(kStart, kEnd, "/v/a.avi", "Kamera \xE9\xFF", 4.0f);
  EXPECT_EQ(ReadLog(), "<TITLE>Prot\xE9ge \x80\x01</TITLE>\r\n" +
                           RecordingRow(kStart, "file:///v/a.avi", "Kamera \xE9\xFF") +
                           "\r\n<!--DATA-->\r\n");
}

// Even with a template present, adding an entry does not create a missing log.
TEST_F(ActivityLogTest, WithoutALogNothingIsWritten) {
  Write(log.TemplatePath(), kPage);
  AddRecording("one");
  EXPECT_FALSE(fs::exists(log.LogPath()));

  // A directory in the log's place is neither replaced nor removed.
  fs::create_directory(log.LogPath());  // a log that cannot be read as a file
  AddRecording("one");
  EXPECT_TRUE(fs::is_directory(log.LogPath()));
}

// The file size limit is set to the old log's size, so the rewrite, which must grow the log, fails
// partway.
TEST_F(ActivityLogTest, FailedRewriteKeepsTheOldLog) {
  const std::string old = std::string(kPage) + std::string(4000, 'x') + "\r\n";
  WriteLog(old);
  // Files may not grow beyond the old log's size: the rewrite fails midway,
  // as on a full disk.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored, so writing past the limit returns an error instead of killing the test
  // process.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = old.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  AddRecording("one");
  // The limit and the signal handler are restored before the checks run.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(ReadLog(), old);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kelvralog.html"});  // no leftovers
}

// A non-empty directory at the log path makes the rename from the temporary file fail. Only the
// template and the directory may remain afterwards.
TEST_F(ActivityLogTest, FailedReplaceLeavesNoTemporaryFile) {
  Write(log.TemplatePath(), kPage);
  fs::create_directories(log.LogPath() / "inside");  // the rename over it fails
  log.Clear();
  EXPECT_TRUE(fs::is_directory(log.LogPath() / "inside"));
  std::vector<std::string> names = FolderEntries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kelvradft.html", "kelvralog.html"}));
}

TEST_F(ActivityLogTest, UnwritableFolderKeepsTheOldLog) {
  WriteLog(kPage);
  testsupport::RunUnprivileged(folder.Path(), [&] {
    // The folder is made read and execute only, so no temporary file can be created in it. Full
    // rights are restored inside the same callback so the folder can still be cleaned up.
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    AddRecording("one");
    fs::permissions(folder.Path(), fs::perms::owner_all);
  });
  EXPECT_EQ(ReadLog(), kPage);
}

// The folder stays writable here, so only the log's own read-only mode stops both AddLogEntry and
// Clear from replacing it.
TEST_F(ActivityLogTest, WriteProtectedLogIsLeftAlone) {
  WriteLog(kPage);
  testsupport::RunUnprivileged(folder.Path(), [&] {
    fs::permissions(log.LogPath(), fs::perms::owner_read);
    AddRecording("one");
    log.Clear();
  });
  EXPECT_EQ(ReadLog(), kPage);
}

// The log was replaced through a rewrite, yet mode 0640 must survive it.
TEST_F(ActivityLogTest, RewriteKeepsTheLogsMode) {
  WriteLog(kPage);
  fs::permissions(log.LogPath(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  AddRecording("one");
  EXPECT_EQ(fs::status(log.LogPath()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ActivityLogTest, TemplateIsCopiedOnlyWhenNoLogExists) {
  log.CreateFromTemplateIfMissing();  // no template: no log
  EXPECT_FALSE(fs::exists(log.LogPath()));

  Write(log.TemplatePath(), kPage);
  // The template is read-only for everyone, so the copy's owner-write bit must come from the log
  // code, not from the template.
  fs::permissions(log.TemplatePath(), fs::perms::owner_read | fs::perms::group_read |
                                          fs::perms::others_read);  // as installed
  log.CreateFromTemplateIfMissing();
  EXPECT_EQ(ReadLog(), kPage);
  // The copy is the user's log, writable whatever the template's mode.
  EXPECT_TRUE((fs::status(log.LogPath()).permissions() & fs::perms::owner_write) !=
              fs::perms::none);

  // An existing log is never overwritten with the template.
  WriteLog("kept");
  log.CreateFromTemplateIfMissing();
  EXPECT_EQ(ReadLog(), "kept");
}

TEST_F(ActivityLogTest, ClearReturnsToTheTemplateOrLeavesNoLog) {
  Write(log.TemplatePath(), kPage);
  WriteLog(kPage);
  AddRecording("one");
  log.Clear();
  EXPECT_EQ(ReadLog(), kPage);

  // With no template, Clear removes the log, and later entries then find no log to write to.
  fs::remove(log.TemplatePath());
  log.Clear();
  EXPECT_FALSE(fs::exists(log.LogPath()));
  AddRecording("lost");
  EXPECT_FALSE(fs::exists(log.LogPath()));
}

TEST_F(ActivityLogTest, ALogOverTheLimitIsLeftAsItIs) {
  // (64 << 20) is 67108864 bytes, so one more byte is just over the limit. The file is sparse, so
  // it takes almost no disk space.
  constexpr std::uint64_t kSize = (64 << 20) + 1;
  testsupport::MakeSparseFile(log.LogPath(), kSize);
  EXPECT_EQ(log.AddLogEntry(kStart, kEnd, "/v/a.avi", "Cam", 4.0f),
            "cannot read " + log.LogPath().string() + ": larger than 67108864 bytes");
  // The oversized log is neither truncated nor rewritten.
  EXPECT_EQ(fs::file_size(log.LogPath()), kSize);
}

// Runs each test below once for each kind of non-regular file in kNotAFileKinds.
class ActivityLogNotAFileTest : public ActivityLogTest,
                                public ::testing::WithParamInterface<testsupport::NotAFile> {};

TEST_P(ActivityLogNotAFileTest, InPlaceOfTheLogGetsNoRowAndSaysWhy) {
  Write(log.TemplatePath(), kPage);
  testsupport::MakeNotAFile(log.LogPath(), GetParam());
  // The non-file at the log path counts as an existing log, so the template is not copied over it.
  log.CreateFromTemplateIfMissing();
  EXPECT_EQ(log.AddLogEntry(kStart, kEnd, "/v/a.avi", "Cam", 4.0f),
            "cannot read " + log.LogPath().string() + ": not a regular file");
  EXPECT_TRUE(testsupport::IsStill(log.LogPath(), GetParam()));
}

// With a non-file template, no log is created from it, and Clear leaves an existing log, row
// included, exactly as it was.
TEST_P(ActivityLogNotAFileTest, InPlaceOfTheTemplateMakesNoLogAndClearsNothing) {
  testsupport::MakeNotAFile(log.TemplatePath(), GetParam());
  log.CreateFromTemplateIfMissing();
  EXPECT_FALSE(fs::exists(log.LogPath()));
  WriteLog(kPage);
  AddRecording("one");
  const std::string withRow = ReadLog();
  log.Clear();
  EXPECT_EQ(ReadLog(), withRow);
  EXPECT_TRUE(testsupport::IsStill(log.TemplatePath(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ActivityLogNotAFileTest,
                         ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<testsupport::NotAFile>& kind) {
                           // Each instance is named after its kind of non-file, so failures show
                           // which one broke.
                           return testsupport::NameOf(kind.param);
                         });

}  // namespace
}  // namespace orvantix::tests
