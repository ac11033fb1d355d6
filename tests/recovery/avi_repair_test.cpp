/*
 * Checks RepairAvi on files made by the AVI fixture. A file with at least one whole video chunk
 * must come out with a header frame count and an index covering exactly those chunks, keeping its
 * streams and its permissions, and leaving no other file in the folder. A file with no readable
 * frame, a cancelled repair and a temporary copy that cannot be written must each leave the
 * original byte for byte. RepairTemporaryFile gives the place of that copy beside the file. Each
 * case compares ReadAvi's facts before and after the repair.
 */
#include "app/recovery/avi_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/recovery/avi_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace orvantix::recovery::tests {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

// Names only, sorted, so a folder's contents compare directly with an expected list.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(AviRepair, AFileWithFramesBecomesCompleteAndKeepsThemAll) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::uint32_t streams;
  };
  const std::vector<Case> cases = {
      {"killed writer", [](const fs::path& f) { WriteUnfinishedAvi(f, 25, false); }, 1},
      {"killed writer with sound", [](const fs::path& f) { WriteUnfinishedAvi(f, 25, true); }, 2},
      {"last frame cut off",
       [](const fs::path& f) {
         // Cutting 100 bytes off 26 frames leaves the last chunk partial; only whole chunks may be
         // kept and counted.
         WriteUnfinishedAvi(f, 26, false);
         fs::resize_file(f, fs::file_size(f) - 100);
       },
       1},
      {"already complete", [](const fs::path& f) { WriteCompleteAvi(f, 25); }, 1},
      {"a killed repair's copy is left beside it",
       [](const fs::path& f) {
         WriteUnfinishedAvi(f, 25, false);
         // Junk left in the copy's place must not stop the repair and must be gone afterwards.
         WriteText(RepairTemporaryFile(f), "RIFF half a copy");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path file = folder.Path() / "121226-172721.avi";
    c.make(file);
    // Narrow permissions set here must survive the repair unchanged.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const AviFacts before = ReadAvi(file);
    ASSERT_GT(before.movieFrames, 0u);
    // A finished file has an index and a nonzero frame count; an unfinished one has neither.
    const bool complete = std::string(c.name) == "already complete";
    ASSERT_EQ(before.hasIndex, complete);
    ASSERT_EQ(before.headerFrames == 0, !complete);

    const std::atomic<bool> cancel{false};
    const RepairResult result = RepairAvi(file, cancel);
    ASSERT_EQ(result.outcome, RepairOutcome::kRepaired) << result.error;
    EXPECT_EQ(result.frames, before.movieFrames);
    // 25 fps: each frame ends 40 ms after its start.
    EXPECT_EQ(result.duration, std::chrono::milliseconds(40) * before.movieFrames);

    const AviFacts after = ReadAvi(file);
    EXPECT_TRUE(after.hasIndex);
    EXPECT_EQ(after.headerFrames, before.movieFrames);
    EXPECT_EQ(after.indexFrames, before.movieFrames);
    EXPECT_EQ(after.movieFrames, before.movieFrames);
    EXPECT_EQ(after.streams, c.streams);
    EXPECT_EQ(after.soundChunks > 0, c.streams == 2);
    // Only the repaired file is left; the temporary copy was moved into place or removed.
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{file.filename()});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(AviRepair, AFileWithoutAReadableFrameIsLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"empty", [](const fs::path& f) { WriteText(f, ""); }},
      {"not an AVI", [](const fs::path& f) { WriteText(f, "just some text\n"); }},
      {"headers only",
       [](const fs::path& f) {
         WriteUnfinishedAvi(f, 10, false);
         const std::string bytes = ReadText(f);
         // Cut just after the "movi" id: every header is there, but not one chunk.
         fs::resize_file(f, bytes.find("movi") + 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path file = folder.Path() / "a.avi";
    c.make(file);
    const std::string original = ReadText(file);
    const std::atomic<bool> cancel{false};
    const RepairResult result = RepairAvi(file, cancel);
    EXPECT_EQ(result.outcome, RepairOutcome::kNoFrames) << result.error;
    EXPECT_FALSE(result.error.empty());
    // The original is not rewritten, and no temporary copy is left.
    EXPECT_EQ(ReadText(file), original);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{file.filename()});
  }
}

TEST(AviRepair, NeitherACancelNorACopyThatCannotBeWrittenTouchesTheOriginal) {
  TempFolder folder;
  const fs::path file = folder.Path() / "a.avi";
  WriteUnfinishedAvi(file, 25, false);
  const std::string original = ReadText(file);

  const std::atomic<bool> cancelled{true};
  // A cancel set before the start stops the repair before it writes anything.
  EXPECT_EQ(RepairAvi(file, cancelled).outcome, RepairOutcome::kCancelled);
  EXPECT_EQ(ReadText(file), original);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{file.filename()});

  // The copy's place is taken by a folder that cannot be removed: this
  // fails as root too, and must not read as a file without frames.
  fs::create_directories(RepairTemporaryFile(file) / "inside");
  const std::atomic<bool> cancel{false};
  const RepairResult result = RepairAvi(file, cancel);
  // A copy that cannot be written gives kFailed, not kNoFrames.
  EXPECT_EQ(result.outcome, RepairOutcome::kFailed);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(ReadText(file), original);
}

}  // namespace
}  // namespace orvantix::recovery::tests
