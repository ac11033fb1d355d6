/*
 * Closes the owned descriptor on destruction, on move assignment and on Close.
 */
#include "platform/system/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace platform::system {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

std::error_code UniqueFd::Close() {
  // Released before closing, so the descriptor is never closed twice, even when close fails.
  const int fd = Release();
  if (fd < 0 || ::close(fd) == 0) return {};
  return {errno, std::system_category()};
}

}  // namespace platform::system
