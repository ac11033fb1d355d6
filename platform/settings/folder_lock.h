// An exclusive lock on a settings folder, held for the owner's lifetime:
// two programs on one folder would overwrite each other's settings and log.
// The lock is an flock on "<folder>/<name>.lock", so it goes with the
// process, however that ends.
#pragma once

#include <filesystem>
#include <string>

#include "platform/system/unique_fd.h"

namespace platform::settings {

class FolderLock {
 public:
  FolderLock(const std::filesystem::path& folder, const std::string& name);

  bool Held() const { return fd_.IsOpen(); }
  // Another process holds it.
  bool HeldElsewhere() const { return heldElsewhere_; }
  // Why it is not held, when it is not.
  const std::string& Error() const { return error_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  platform::system::UniqueFd fd_;
  bool heldElsewhere_ = false;
  std::string error_;
};

}  // namespace platform::settings
