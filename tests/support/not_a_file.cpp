/*
 * Builds what a program may meet where it expects a regular file: a fifo, a link to /dev/zero, or
 * a folder. It also checks that each was left as it was and names each for test output.
 * MakeSparseFile makes large regular files that take no space.
 */
#include "tests/support/not_a_file.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

void MakeNotAFile(const fs::path& path, NotAFile kind) {
  switch (kind) {
    case NotAFile::kFifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path.string());
      return;
    case NotAFile::kLinkToDevZero:
      fs::create_symlink("/dev/zero", path);
      return;
    case NotAFile::kFolder:
      fs::create_directory(path);
      return;
  }
}

bool IsStill(const fs::path& path, NotAFile kind) {
  std::error_code ec;
  switch (kind) {
    case NotAFile::kFifo:
      // symlink_status neither follows a link nor opens the fifo, so the check cannot block or
      // look at a link's target.
      return fs::symlink_status(path, ec).type() == fs::file_type::fifo;
    case NotAFile::kLinkToDevZero:
      return fs::is_symlink(path, ec) && fs::read_symlink(path, ec) == "/dev/zero";
    case NotAFile::kFolder:
      return fs::symlink_status(path, ec).type() == fs::file_type::directory;
  }
  // Reached only with a value outside the enum.
  return false;
}

std::string NameOf(NotAFile kind) {
  switch (kind) {
    case NotAFile::kFifo:
      return "Fifo";
    case NotAFile::kLinkToDevZero:
      return "LinkToDevZero";
    case NotAFile::kFolder:
      return "Folder";
  }
  return "Unknown";
}

void MakeSparseFile(const fs::path& path, std::uint64_t size) {
  std::ofstream(path, std::ios::binary).flush();
  // Growing an empty file with resize_file leaves a hole, so no bytes are written.
  fs::resize_file(path, size);
}

}  // namespace testsupport
