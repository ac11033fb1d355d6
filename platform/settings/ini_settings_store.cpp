/*
 * Keeps one parsed IniDocument per application. Each is loaded on first use, from its own file or
 * from a single fixed file, and after every SaveSetting the whole document is written back
 * atomically. Section and key names are checked before any file is touched, and application names
 * are checked before a path is built from them. A file that exists but cannot be read is never
 * written, so its contents are not replaced by a near-empty document.
 */
#include "platform/settings/ini_settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/system/atomic_file.h"
#include "platform/system/file_reader.h"

namespace platform::settings {

namespace {

using platform::system::ReadFile;
using platform::system::WriteFileAtomically;

constexpr mode_t kFileMode = 0600;
// Far beyond any settings file; more is not one.
constexpr std::uint64_t kMaxFileBytes = 4 << 20;

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Falls back to the password database when HOME is unset or empty. When neither gives a folder,
// the result is empty and DefaultPath becomes relative.
std::filesystem::path HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (home.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
  }
  return home;
}

void CheckNames(const std::string& section, const std::string& key) {
  if (!IniDocument::IsValidName(section))
    throw std::invalid_argument("invalid settings section name: " + section);
  if (!IniDocument::IsValidName(key))
    throw std::invalid_argument("invalid settings key name: " + key);
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::filesystem::path file) : fixedPath_(std::move(file)) {
  // With a fixed file, the single entry is keyed by the empty name, and every application shares
  // it.
  files_.emplace("", Load(fixedPath_));
}

std::filesystem::path IniSettingsStore::DefaultPath(const std::string& app) {
  std::filesystem::path root = EnvOrEmpty("XDG_CONFIG_HOME");
  // A relative value is invalid and must be ignored, as an empty one.
  if (root.empty() || root.is_relative()) root = HomeFolder() / ".config";
  return root / app / (app + ".ini");
}

IniSettingsStore::File IniSettingsStore::Load(std::filesystem::path path) {
  File file;
  file.path = std::move(path);
  std::string text;
  const std::error_code error = ReadFile(file.path, kMaxFileBytes, text);
  // Only a missing file is a fresh start; any other failure keeps the file safe.
  if (error == std::errc::no_such_file_or_directory) return file;
  if (error) {
    file.readError = error;
    return file;
  }
  file.document = IniDocument(text);
  return file;
}

IniSettingsStore::File& IniSettingsStore::FileFor(const std::string& app) {
  if (!fixedPath_.empty()) return files_.begin()->second;
  // Rejecting '/', "." and ".." keeps the application name to one folder below the config root.
  if (!IniDocument::IsValidName(app) || app.find('/') != std::string::npos || app == "." ||
      app == "..")
    throw std::invalid_argument("invalid settings application name: " + app);
  auto it = files_.find(app);
  // Each file is read only once, so changes that other processes make to it later are not seen.
  if (it == files_.end()) it = files_.emplace(app, Load(DefaultPath(app))).first;
  return it->second;
}

std::error_code IniSettingsStore::ReadError(const std::string& app) {
  return FileFor(app).readError;
}

std::string IniSettingsStore::GetSetting(const std::string& app, const std::string& section,
                                         const std::string& key, const std::string& fallback) {
  CheckNames(section, key);
  return FileFor(app).document.Get(section, key).value_or(fallback);
}

void IniSettingsStore::SaveSetting(const std::string& app, const std::string& section,
                                   const std::string& key, const std::string& value) {
  CheckNames(section, key);
  File& file = FileFor(app);
  // The value is set in memory first, so GetSetting returns it for the rest of the run even when
  // it cannot be written.
  file.document.Set(section, key, value);
  if (file.readError) {
    lastWriteError_ = file.readError;
    return;
  }
  lastWriteError_ = WriteFileAtomically(file.path, file.document.Text(), kFileMode);
}

}  // namespace platform::settings
