#include "platform/settings/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/system/file_reader.h"

namespace platform::settings {

namespace {

// Owner-only, as the settings store makes the folder.
void CreateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return;
  CreateFolders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

// What a folder, a socket or a device without its driver answers.
std::string OpenErrorText(int error) {
  if (error == EISDIR || error == ENXIO || error == ENODEV)
    return platform::system::NotRegularFileError().message();
  return std::strerror(error);
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, const std::string& name)
    : path_(folder / (name + ".lock")) {
  CreateFolders(folder);
  // O_NONBLOCK: a FIFO or device put there must not hold start-up.
  platform::system::UniqueFd fd(
      ::open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
  if (!fd.IsOpen()) {
    error_ = OpenErrorText(errno);
    return;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    error_ = platform::system::NotRegularFileError().message();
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
