/*
 * Parses a .reg-style text file once, in the constructor, into a map from folded key name to
 * folded value name to typed value, and answers both queries from that map. A section header
 * chooses the current key, and lines before any header or under an unknown root are skipped.
 * Sections with the same key merge, and a repeated value name keeps its last value.
 */
#include "platform/registry/file_registry_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>

#include "platform/system/file_reader.h"

namespace platform::registry {

namespace {

// Far beyond any values stated by hand.
constexpr std::uint64_t kMaxFileBytes = 4 << 20;

constexpr std::pair<const char*, std::uint32_t> kRoots[] = {
    {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
    {"HKEY_USERS", kHkeyUsers},
    {"HKEY_PERFORMANCE_DATA", kHkeyPerformanceData},
    {"HKEY_CURRENT_CONFIG", kHkeyCurrentConfig},
    {"HKEY_DYN_DATA", kHkeyDynData},
};

// Upper-cases each byte with std::toupper; this is how keys and value names come to compare
// without regard to case.
std::string Fold(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Example: kHkeyCurrentUser with "Control Panel\PowerCfg\" gives "2147483649\CONTROL
// PANEL\POWERCFG". The root is written in decimal and trailing backslashes are dropped, so both
// spellings of a path give the same name.
std::string KeyName(std::uint32_t root, const std::string& subKey) {
  std::string key = subKey;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return Fold(std::to_string(root) + "\\" + key);
}

// A header without a backslash names the root key itself and gives "<root>\". A root name not in
// kRoots gives nothing, so the lines under that header are ignored.
std::optional<std::string> KeyOfSection(const std::string& section) {
  const std::size_t slash = section.find('\\');
  const std::string rootName = Fold(section.substr(0, slash));
  for (const auto& [name, root] : kRoots) {
    if (rootName == name)
      return KeyName(root, slash == std::string::npos ? "" : section.substr(slash + 1));
  }
  return std::nullopt;
}

// "text" with \\ and \" escapes; the rest of the line after it is ignored.
std::optional<std::string> Quoted(const std::string& line, std::size_t& pos) {
  // After a successful return, pos is just past the closing quote. An unclosed quote, including
  // one ended by a lone trailing backslash, gives nothing.
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string text;
  for (++pos; pos < line.size(); ++pos) {
    if (line[pos] == '\\' && pos + 1 < line.size()) {
      text += line[++pos];
    } else if (line[pos] == '"') {
      ++pos;
      return text;
    } else {
      text += line[pos];
    }
  }
  return std::nullopt;
}

std::optional<RegistryValue> ParseData(const std::string& data) {
  std::size_t pos = 0;
  if (auto text = Quoted(data, pos)) return TextValue(*text);
  if (data.rfind("dword:", 0) == 0) {
    const std::uint32_t number =
        static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
    RegistryValue value{ValueType::kDword, {}};
    // Least significant byte first: dword:0000001e becomes 1e 00 00 00.
    for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    return value;
  }
  if (data.rfind("hex:", 0) == 0) {
    RegistryValue value{ValueType::kBinary, {}};
    std::string bytes = data.substr(4);
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t comma = bytes.find(',', start);
      const std::string byte = bytes.substr(start, comma - start);
      // Empty pieces are skipped, so "hex:01,,ff" and "hex:01,ff," both give 01 ff.
      if (!byte.empty())
        value.data.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

FileRegistryView::FileRegistryView(const std::filesystem::path& file) {
  std::string text;
  readError_ = platform::system::ReadFile(file, kMaxFileBytes, text);
  std::istringstream in(text);
  std::optional<std::string> key;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      key = KeyOfSection(line.substr(1, line.size() - 2));
      // Creates the key even when it has no values, so KeyExists is true for an empty section.
      if (key) keys_[*key];
      continue;
    }
    if (!key) continue;
    std::size_t pos = 0;
    const std::optional<std::string> name = Quoted(line, pos);
    // Only a quoted name followed directly by '=' makes a value line; anything else, including a
    // space before '=', is skipped.
    if (!name || pos >= line.size() || line[pos] != '=') continue;
    try {
      if (auto value = ParseData(line.substr(pos + 1))) keys_[*key][Fold(*name)] = *value;
    } catch (const std::exception&) {
      // A malformed number: the value stays missing.
    }
  }
}

bool FileRegistryView::KeyExists(std::uint32_t root, const std::string& subKey) const {
  return keys_.contains(KeyName(root, subKey));
}

std::optional<RegistryValue> FileRegistryView::QueryValue(std::uint32_t root,
                                                          const std::string& subKey,
                                                          const std::string& valueName) const {
  auto key = keys_.find(KeyName(root, subKey));
  if (key == keys_.end()) return std::nullopt;
  auto value = key->second.find(Fold(valueName));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

}  // namespace platform::registry
