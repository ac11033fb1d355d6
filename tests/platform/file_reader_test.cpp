#include "platform/system/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace platform::system {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::TempFolder;
using testsupport::WriteText;

// Reads on a thread of its own, so that a reader that hangs on a FIFO
// fails the case instead of the whole test program; such a FIFO is then
// given a writer, which lets the hung open go.
std::error_code ReadWithin(const fs::path& file, std::uint64_t maxBytes, std::string& contents) {
  auto result = std::async(std::launch::async, [&] { return ReadFile(file, maxBytes, contents); });
  if (result.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << file << " did not return";
    const UniqueFd writer(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return result.get();
  }
  return result.get();
}

// A listening socket bound to `path`, for as long as it lives.
UniqueFd BindSocket(const fs::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  return fd;
}

struct ReadCase {
  const char* name;
  // Puts what is to be read in the folder and names it.
  std::function<fs::path(const fs::path& folder)> arrange;
  std::uint64_t maxBytes;
  // Without an error: what is read.
  std::optional<std::error_condition> error;
  std::string contents;
  std::string message;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

fs::path Regular(const fs::path& folder, const std::string& text) {
  WriteText(folder / "file", text);
  return folder / "file";
}

fs::path Link(const fs::path& folder, const fs::path& target) {
  fs::create_symlink(target, folder / "link");
  return folder / "link";
}

const std::string kSixteen = "0123456789abcdef";

const ReadCase kReadCases[] = {
    {"RegularFile", [](const fs::path& f) { return Regular(f, "[CONFIG]\nx=1\n"); }, 1024,
     std::nullopt, "[CONFIG]\nx=1\n", ""},
    {"EmptyFile", [](const fs::path& f) { return Regular(f, ""); }, 1024, std::nullopt, "", ""},
    {"EmptyFileUnderANoughtLimit", [](const fs::path& f) { return Regular(f, ""); }, 0,
     std::nullopt, "", ""},
    {"ExactlyAtTheLimit", [](const fs::path& f) { return Regular(f, kSixteen); }, 16, std::nullopt,
     kSixteen, ""},
    {"OverTheLimit", [](const fs::path& f) { return Regular(f, kSixteen + "!"); }, 16,
     FileReadErrc::kTooLarge, "", "larger than 16 bytes"},
    {"SymlinkToARegularFile",
     [](const fs::path& f) { return Link(f, Regular(f, "through the link")); }, 1024, std::nullopt,
     "through the link", ""},
    {"Missing", [](const fs::path& f) { return f / "missing"; }, 1024,
     std::errc::no_such_file_or_directory, "", ""},
    {"DanglingSymlink", [](const fs::path& f) { return Link(f, f / "missing"); }, 1024,
     std::errc::no_such_file_or_directory, "", ""},
    {"Directory",
     [](const fs::path& f) {
       fs::create_directory(f / "folder");
       return f / "folder";
     },
     1024, FileReadErrc::kNotRegularFile, "", "not a regular file"},
    {"FifoWithoutAWriter",
     [](const fs::path& f) {
       EXPECT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
       return f / "fifo";
     },
     1024, FileReadErrc::kNotRegularFile, "", "not a regular file"},
    {"SymlinkToDevZero", [](const fs::path& f) { return Link(f, "/dev/zero"); }, 1 << 20,
     FileReadErrc::kNotRegularFile, "", "not a regular file"},
    {"CharacterDevice", [](const fs::path&) { return fs::path("/dev/null"); }, 1024,
     FileReadErrc::kNotRegularFile, "", "not a regular file"},
    // Far over a limit too large to be named in the error's value.
    {"SparseFileOverAHugeLimit",
     [](const fs::path& f) {
       const fs::path file = Regular(f, "");
       fs::resize_file(file, std::uint64_t{1} << 32);
       return file;
     },
     (std::uint64_t{1} << 31) + 1, FileReadErrc::kTooLarge, "", "too large"},
};

class FileReaderCaseTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileReaderCaseTest, ReadsOnlyRegularFilesWithinTheLimit) {
  const ReadCase& c = GetParam();
  TempFolder temp;
  const fs::path file = c.arrange(temp.Path());
  std::string contents = "left over";
  const std::error_code error = ReadWithin(file, c.maxBytes, contents);
  if (c.error) {
    EXPECT_EQ(error, *c.error) << error.message();
    EXPECT_EQ(contents, "");
    if (!c.message.empty()) {
      EXPECT_EQ(error.message(), c.message);
    }
  } else {
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(contents, c.contents);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileReaderCaseTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(FileReaderTest, ASocketIsNoRegularFile) {
  TempFolder temp;
  const UniqueFd socket = BindSocket(temp.Path() / "socket");
  std::string contents;
  EXPECT_EQ(ReadWithin(temp.Path() / "socket", 1024, contents), FileReadErrc::kNotRegularFile);
}

TEST(FileReaderTest, AFileThatGrowsWhileReadCannotPassTheLimit) {
  TempFolder temp;
  const fs::path file = Regular(temp.Path(), "0123456789");
  struct Case {
    std::size_t added;
    bool tooLarge;
  };
  for (const Case c : {Case{4, false}, Case{6, false}, Case{7, true}, Case{1 << 20, true}}) {
    SCOPED_TRACE(c.added);
    WriteText(file, "0123456789");
    FileReader reader;
    ASSERT_FALSE(reader.Open(file, 16));
    EXPECT_EQ(reader.Size(), 10u);
    {
      const UniqueFd writer(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      const std::string more(c.added, 'x');
      ASSERT_EQ(::write(writer.Get(), more.data(), more.size()), static_cast<ssize_t>(more.size()));
    }
    std::string bytes;
    const std::error_code error = reader.ReadRest(bytes);
    EXPECT_LE(bytes.size(), 16u);
    if (c.tooLarge) {
      EXPECT_EQ(error, FileReadErrc::kTooLarge);
      EXPECT_EQ(error.message(), "larger than 16 bytes");
    } else {
      EXPECT_FALSE(error) << error.message();
      EXPECT_EQ(bytes, "0123456789" + std::string(c.added, 'x'));
    }
  }
}

TEST(FileReaderTest, BlocksAreWholeUntilTheEnd) {
  TempFolder temp;
  const fs::path file = Regular(temp.Path(), kSixteen + "xyz");
  FileReader reader;
  ASSERT_FALSE(reader.Open(file, 1024));
  ASSERT_EQ(reader.Size(), 19u);
  char block[8];
  std::string seen;
  std::size_t got = 0;
  do {
    ASSERT_FALSE(reader.Read(block, sizeof block, got));
    seen.append(block, got);
    EXPECT_TRUE(got == sizeof block || seen.size() == 19u) << got;
  } while (got == sizeof block);
  EXPECT_EQ(seen, kSixteen + "xyz");
}

TEST(FileReaderTest, AnUnreadableFileKeepsItsSystemError) {
  TempFolder temp;
  const fs::path file = Regular(temp.Path(), "secret");
  testsupport::RunUnprivileged(temp.Path(), [&] {
    ::chmod(file.c_str(), 0);
    std::string contents;
    EXPECT_EQ(ReadFile(file, 1024, contents), std::errc::permission_denied);
  });
}

TEST(FileReaderTest, AReaderThatFailedToOpenReadsNothing) {
  TempFolder temp;
  FileReader reader;
  ASSERT_FALSE(reader.Open(Regular(temp.Path(), "first"), 1024));
  EXPECT_EQ(reader.Open(temp.Path(), 1024), FileReadErrc::kNotRegularFile);
  EXPECT_FALSE(reader.IsOpen());
  std::string bytes;
  EXPECT_TRUE(reader.ReadRest(bytes));
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace platform::system
