#include "platform/settings/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform::settings {

namespace {

// Owner-only, as the settings store makes the folder.
void CreateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return;
  CreateFolders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, const std::string& name)
    : path_(folder / (name + ".lock")) {
  CreateFolders(folder);
  platform::system::UniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.IsOpen()) {
    error_ = std::strerror(errno);
    return;
  }
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    error_ = heldElsewhere_ ? "held by another process" : std::strerror(errno);
    return;
  }
  fd_ = std::move(fd);
}

}  // namespace platform::settings
