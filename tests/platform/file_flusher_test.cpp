#include "platform/system/file_flusher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace platform::system {
namespace {

using namespace std::chrono_literals;

// Real threads and a real clock: waits are bounded, never fixed sleeps
// that a result depends on.
TEST(FileFlusher, FlushesAtItsIntervalUntilItEnds) {
  testsupport::TempFolder folder;
  const auto file = folder.Path() / "capture.avi";
  testsupport::WriteText(file, "RIFF");
  std::uint64_t flushes = 0;
  {
    FileFlusher flusher(file, 10ms);
    EXPECT_FALSE(flusher.OpenError());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (flusher.Flushes() < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    EXPECT_GE(flusher.Flushes(), 3u);
    EXPECT_FALSE(flusher.LastError());
    flushes = flusher.Flushes();
  }
  EXPECT_GE(flushes, 3u);
}

TEST(FileFlusher, EndsAtOnceWhateverItsInterval) {
  testsupport::TempFolder folder;
  const auto file = folder.Path() / "capture.avi";
  testsupport::WriteText(file, "RIFF");
  const auto start = std::chrono::steady_clock::now();
  { FileFlusher flusher(file, std::chrono::hours(1)); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(FileFlusher, AFileThatCannotBeOpenedIsNeverFlushed) {
  testsupport::TempFolder folder;
  FileFlusher flusher(folder.Path() / "missing.avi", 1ms);
  EXPECT_EQ(flusher.OpenError(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(flusher.Flushes(), 0u);
}

}  // namespace
}  // namespace platform::system
