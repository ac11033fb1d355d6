/*
 * Answers exactly two keys under HKEY_CURRENT_USER: the PowerCfg key and the key for policy "0".
 * Their values are built from the idle-suspend source on every query. CurrentPowerPolicy reads as
 * the text "0", and Policies reads as a zeroed binary record with the timeout written into it.
 */
#include "platform/registry/linux_registry_view.h"

#include <strings.h>

namespace platform::registry {

namespace {

// The one policy this machine has.
constexpr const char* kPolicyNumber = "0";
// The size of the platform's user power policy record.
constexpr std::size_t kPolicyRecordBytes = 176;

bool Same(const std::string& a, const std::string& b) {
  return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Trimmed(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

// Paths compare without regard to case or trailing backslashes, so "control panel\powercfg\" also
// matches.
bool IsPowerCfg(std::uint32_t root, const std::string& subKey) {
  return root == kHkeyCurrentUser && Same(Trimmed(subKey), kPowerCfgKey);
}

bool IsPolicy(std::uint32_t root, const std::string& subKey) {
  return root == kHkeyCurrentUser &&
         Same(Trimmed(subKey), std::string(kPowerPoliciesKey) + kPolicyNumber);
}

}  // namespace

bool LinuxRegistryView::KeyExists(std::uint32_t root, const std::string& subKey) const {
  return IsPowerCfg(root, subKey) || IsPolicy(root, subKey);
}

std::optional<RegistryValue> LinuxRegistryView::QueryValue(std::uint32_t root,
                                                           const std::string& subKey,
                                                           const std::string& valueName) const {
  const bool scheme = IsPowerCfg(root, subKey) && Same(valueName, "CurrentPowerPolicy");
  const bool policy = IsPolicy(root, subKey) && Same(valueName, "Policies");
  if (!scheme && !policy) return std::nullopt;
  const std::optional<std::uint32_t> seconds = source_.IdleSuspendSeconds();
  // An unreadable source makes both values missing, while KeyExists still reports both keys.
  if (!seconds) return std::nullopt;
  if (scheme) return TextValue(kPolicyNumber);
  RegistryValue record{ValueType::kBinary, std::vector<std::uint8_t>(kPolicyRecordBytes, 0)};
  // Example: 1200 seconds writes b0 04 00 00 at offsets 28 to 31.
  for (std::size_t i = 0; i < 4; ++i)
    record.data[kIdleTimeoutOffset + i] = static_cast<std::uint8_t>(*seconds >> (8 * i));
  return record;
}

}  // namespace platform::registry
