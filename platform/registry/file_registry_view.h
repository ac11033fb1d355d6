// A registry view read from a text file, for tests and for machines that
// want to state their values by hand:
//
//   [HKEY_CURRENT_USER\Control Panel\PowerCfg]
//   "CurrentPowerPolicy"="0"
//   "Count"=dword:0000001e
//   "Policies"=hex:01,00,ff
//
// Lines starting with ";" are comments. A missing or unreadable file (also
// a FIFO, device or folder in its place, or a file over 4 MiB) is an empty
// registry, and ReadError says why.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/registry/registry_view.h"

namespace platform::registry {

class FileRegistryView : public RegistryView {
 public:
  explicit FileRegistryView(const std::filesystem::path& file);

  bool KeyExists(std::uint32_t root, const std::string& subKey) const override;
  std::optional<RegistryValue> QueryValue(std::uint32_t root, const std::string& subKey,
                                          const std::string& valueName) const override;

  // Why the file could not be read; empty when it was.
  std::error_code ReadError() const { return readError_; }

 private:
  // Folded "root\key" -> folded value name -> value.
  std::map<std::string, std::map<std::string, RegistryValue>> keys_;
  std::error_code readError_;
};

}  // namespace platform::registry
