/*
 * Finds the program's data folder from the environment and prepares it at start-up. The folder is
 * created, made current, and seeded with any shipped files it does not hold yet.
 */
#include "app/engine/data_folder.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/system/atomic_file.h"
#include "platform/system/file_reader.h"

namespace orvantix {

namespace fs = std::filesystem;

namespace {

// The shipped pages are small; this only bounds what a wrong data folder
// could make the program read.
constexpr std::uint64_t kMaxShippedBytes = 64 << 20;
constexpr mode_t kCopyMode = 0644;

}  // namespace

std::string DataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty variable counts as unset, so the next source is tried.
  if (data && *data) return (fs::path(data) / "Orvantix").string() + "/";
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local/share/Orvantix").string() + "/";
  return {};
}

bool PrepareDataFolder(const std::string& shippedFolder) {
  const std::string folder = DataFolder();
  if (folder.empty()) return false;
  std::error_code ec;
  // A failure here is not checked on its own: current_path below overwrites ec, so only a folder
  // that cannot be entered makes the function return false.
  fs::create_directories(folder, ec);
  fs::current_path(folder, ec);
  if (ec) return false;
  for (const char* name : {kLogTemplateName, kDocumentationPageName}) {
    if (fs::exists(name, ec)) continue;
    std::string bytes;
    if (platform::system::ReadFile(fs::path(shippedFolder) / name, kMaxShippedBytes, bytes))
      continue;
    platform::system::WriteFileAtomically(name, bytes, kCopyMode,
                                          platform::system::MissingFolders::kFail);
  }
  return true;
}

}  // namespace orvantix
