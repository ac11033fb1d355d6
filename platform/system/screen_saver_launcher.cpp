/*
 * Recognises screen savers by a case-insensitive .scr ending and finds the executable file to run
 * for one, trying the exact path before scanning its folder.
 */
#include "platform/system/screen_saver_launcher.h"

#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform::system {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kExtensionLength = 4;  // ".scr"

bool IsLauncher(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Must be longer than four characters, so a bare ".scr" is not one.
bool IsScreenSaverFile(const std::string& path) {
  return path.size() > kExtensionLength &&
         ::strcasecmp(path.c_str() + path.size() - kExtensionLength, ".scr") == 0;
}

std::string FindScreenSaverLauncher(const std::string& path) {
  if (!IsScreenSaverFile(path)) return {};
  if (IsLauncher(path)) return path;
  const fs::path wanted(path);
  const std::string stem = wanted.filename().string();
  const std::string base = stem.substr(0, stem.size() - kExtensionLength);
  std::error_code ec;
  const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  // Matches a name of the same length whose base is equal byte for byte. For Stars.scr, the file
  // Stars.SCR qualifies but stars.scr does not. A folder that cannot be read gives no match.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsScreenSaverFile(name) && name.size() == stem.size() &&
        name.compare(0, base.size(), base) == 0 && IsLauncher(it->path()))
      return it->path().string();
  }
  return {};
}

}  // namespace platform::system
