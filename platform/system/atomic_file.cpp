/*
 * Replaces a file by writing a hidden temporary file beside it, setting its mode, syncing and
 * closing it, then renaming it over the target and syncing the folder. TempFile and UniqueFd clean
 * up on every early return, so a failure removes the temporary file and leaves the old file as it
 * was.
 */
#include "platform/system/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/system/unique_fd.h"

namespace platform::system {

namespace {

std::error_code LastError() { return {errno, std::system_category()}; }

// Removes the temporary file unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  void Commit() { path_.clear(); }

 private:
  std::string path_;
};

// Makes the missing ancestors first, each with mode 0700. EEXIST counts as success, as when
// another process made the folder meanwhile. An empty path ends the recursion.
std::error_code CreateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  if (auto parentError = CreateFolders(folder.parent_path())) return parentError;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
  return {};
}

std::error_code WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // A write that takes nothing would loop for ever.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Only a path that is itself a link is resolved, so the temporary file and the rename go beside
// the target. If resolution fails, the path is used as given.
std::filesystem::path ResolveLink(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return file;
  auto target = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : target;
}

}  // namespace

std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                    mode_t mode, MissingFolders folders) {
  const std::filesystem::path file = ResolveLink(path);
  const std::filesystem::path folder = file.parent_path();
  if (folders == MissingFolders::kCreate) {
    if (auto ec = CreateFolders(folder)) return ec;
  }

  // Hidden, in the same folder so that the rename stays on one file system.
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the chosen name over the XXXXXX in pattern, which TempFile then holds.
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.IsOpen()) return LastError();
  TempFile temp(pattern);

  // Set explicitly, so neither the umask nor mkostemp's 0600 decides the mode.
  if (::fchmod(fd.Get(), mode) != 0) return LastError();
  if (auto ec = WriteAll(fd.Get(), contents)) return ec;
  // The file is synced and closed before the rename, so the new name never points at data not yet
  // on disk.
  if (::fsync(fd.Get()) != 0) return LastError();
  if (auto ec = fd.Close()) return ec;
  if (::rename(temp.Path().c_str(), file.c_str()) != 0) return LastError();
  // The temporary name is gone now, so the destructor must not unlink the new file.
  temp.Commit();

  // The rename itself reaches the disk only with the folder.
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here does not fail the call, because the file is already replaced.
  if (dir.IsOpen()) ::fsync(dir.Get());
  return {};
}

}  // namespace platform::system
