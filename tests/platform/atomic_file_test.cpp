/*
 * Checks that WriteFileAtomically writes exact bytes with an exact mode whatever the umask,
 * creates missing parent folders with mode 0700, replaces a file without leaving temporary files
 * beside it, and writes through a symbolic link to its target. A separate table shows that every
 * failure returns an error and leaves the folder tree exactly as before. The helpers read back
 * modes, sorted folder listings and a snapshot of a whole tree. ScopedUmask and FileSizeLimit
 * change process-wide settings for one scope and restore them in their destructors. Success is a
 * false std::error_code, hence ASSERT_FALSE on each write.
 */
#include "platform/system/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace platform::system {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::TempFolder;

using testsupport::ReadText;
using testsupport::WriteText;

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Masking with 07777 drops the file-type bits, so a regular file with mode 0100600 compares as
  // 0600.
  return st.st_mode & 07777;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted so comparisons do not depend on the order the directory is read in.
  std::sort(names.begin(), names.end());
  return names;
}

// Everything under root: links, folders, and files with their bytes and mode.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // The iterator does not descend into symlinked folders by default, so a link is recorded by its
  // target and not by its contents.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "folder";
    } else {
      // A file is recorded with its bytes and decimal mode: "x" with mode 0600 gives "x mode 384".
      tree[name] = ReadText(entry.path()) + " mode " + std::to_string(ModeOf(entry.path()));
    }
  }
  return tree;
}

class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor puts back.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// Files may not grow beyond `bytes`: writes fail midway, as on a full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored, so a write past the limit fails with an error instead of killing the test
  // process; the old handler is kept for restoring.
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
    struct rlimit limited = old_;
    // Only the soft limit is lowered, and the destructor restores both limits.
    limited.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  void (*oldHandler_)(int);
};

TEST(AtomicFileTest, WritesEveryByteWithTheGivenMode) {
  // The bytes include NULs, 0xff, 0x80 and CR LF, so any text-mode translation or stopping at a
  // NUL would change them; the s literal keeps the embedded NULs.
  const std::string bytes = "BM\0\0\xff\x80\r\n\0tail"s;
  struct Case {
    const char* name;
    std::optional<mode_t> oldMode;
    mode_t mode;
  };
  const Case cases[] = {
      {"new private file", std::nullopt, 0600},
      {"new shared file", std::nullopt, 0644},
      {"shared file made private", 0644, 0600},
      {"private file opened up", 0600, 0644},
  };
  // The mode is set outright, whatever the process's umask would allow.
  const ScopedUmask restrictive(077);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path file = temp.Path() / "still.dib";
    if (c.oldMode) {
      WriteText(file, "old");
      ::chmod(file.c_str(), *c.oldMode);
    }
    ASSERT_FALSE(WriteFileAtomically(file, bytes, c.mode));
    EXPECT_EQ(ReadText(file), bytes);
    EXPECT_EQ(ModeOf(file), c.mode);
  }
}

TEST(AtomicFileTest, CreatesMissingFoldersPrivately) {
  TempFolder temp;
  const fs::path file = temp.Path() / "config" / "Orvantix" / "Orvantix.ini";
  ASSERT_FALSE(WriteFileAtomically(file, "[CONFIG]\n", 0600));
  EXPECT_EQ(ReadText(file), "[CONFIG]\n");
  // Both folders created on the way get mode 0700.
  EXPECT_EQ(ModeOf(temp.Path() / "config"), 0700u);
  EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
}

TEST(AtomicFileTest, ReplacesTheFileWithoutLeavingTemporaryFiles) {
  TempFolder temp;
  const fs::path file = temp.Path() / "Orvantix" / "Orvantix.ini";
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(WriteFileAtomically(file, "[CONFIG]\nN=" + std::to_string(i) + "\n", 0600));
  }
  // After five replacements only the target remains, so no temporary file is left behind.
  EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"Orvantix.ini"});
  EXPECT_EQ(ReadText(file), "[CONFIG]\nN=4\n");
}

TEST(AtomicFileTest, FollowsASymbolicLink) {
  TempFolder temp;
  const fs::path file = temp.Path() / "Orvantix" / "Orvantix.ini";
  const fs::path real = temp.Path() / "dotfiles" / "real.ini";
  WriteText(real, "[CONFIG]\nA=1\n");
  fs::create_directories(file.parent_path());
  fs::create_symlink(real, file);
  ASSERT_FALSE(WriteFileAtomically(file, "[CONFIG]\nA=2\n", 0600));
  // The link stays a link, and no temporary file is left in the real file's folder.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(ReadText(real), "[CONFIG]\nA=2\n");
  EXPECT_EQ(FolderEntries(real.parent_path()), std::vector<std::string>{"real.ini"});
}

TEST(AtomicFileTest, AFailureChangesNothingOnDisk) {
  struct Case {
    const char* name;
    // Prepares the folder and returns the file to write.
    std::function<fs::path(const fs::path& root)> prepare;
    MissingFolders folders = MissingFolders::kCreate;
    rlim_t sizeLimit = 0;
  };
  const Case cases[] = {
      {"a folder in place of the file",
       [](const fs::path& root) {
         fs::create_directories(root / "Orvantix.ini" / "inside");
         return root / "Orvantix.ini";
       }},
      {"a plain file in place of a folder",
       [](const fs::path& root) {
         WriteText(root / "plainfile", "x");
         return root / "plainfile" / "sub" / "Orvantix.ini";
       }},
      {"a missing folder that must not be made",
       [](const fs::path& root) { return root / "missing" / "still.dib"; }, MissingFolders::kFail},
      {"the disk fills up midway",
       [](const fs::path& root) {
         // The file already holds 64 bytes and the limit is 64, so writing 128 bytes fails midway.
         WriteText(root / "kelvralog.html", std::string(64, 'o'));
         return root / "kelvralog.html";
       },
       MissingFolders::kCreate, 64},
  };
  const std::string contents(128, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path file = c.prepare(temp.Path());
    const auto before = Tree(temp.Path());
    std::error_code error;
    {
      // The limit exists only around the write, so Tree and TempFolder cleanup run without it.
      std::optional<FileSizeLimit> limit;
      if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
      error = WriteFileAtomically(file, contents, 0600, c.folders);
    }
    EXPECT_TRUE(error);
    // Each failure must leave every entry's bytes, mode and link target unchanged.
    EXPECT_EQ(Tree(temp.Path()), before);
  }
}

TEST(AtomicFileTest, ReadOnlyFolderLeavesTheOldFileIntact) {
  TempFolder temp;
  const fs::path file = temp.Path() / "Orvantix" / "Orvantix.ini";
  WriteText(file, "[CONFIG]\nCamera=2\n");
  testsupport::RunUnprivileged(temp.Path(), [&] {
    ::chmod(file.parent_path().c_str(), 0500);
    const std::error_code error = WriteFileAtomically(file, "[CONFIG]\nCamera=3\n", 0600);
    ::chmod(file.parent_path().c_str(), 0700);
    EXPECT_TRUE(error);
  });
  EXPECT_EQ(ReadText(file), "[CONFIG]\nCamera=2\n");
  EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"Orvantix.ini"});
}

}  // namespace
}  // namespace platform::system
