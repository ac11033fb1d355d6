// The registry as this machine answers it: the power-policy keys that the
// standby note reads carry the machine's real idle-suspend timeout. Every
// other key is missing.
#pragma once

#include "platform/registry/idle_suspend.h"
#include "platform/registry/registry_view.h"

namespace platform::registry {

inline constexpr const char* kPowerCfgKey = "Control Panel\\PowerCfg";
inline constexpr const char* kPowerPoliciesKey = "Control Panel\\PowerCfg\\PowerPolicies\\";
// Where the idle timeout on mains power sits in a policy record: a 32-bit
// number of seconds, least significant byte first.
inline constexpr std::size_t kIdleTimeoutOffset = 28;

class LinuxRegistryView : public RegistryView {
 public:
  explicit LinuxRegistryView(IdleSuspendSource& source) : source_(source) {}

  bool KeyExists(std::uint32_t root, const std::string& subKey) const override;
  // Asks the source each time: the settings may have changed.
  std::optional<RegistryValue> QueryValue(std::uint32_t root, const std::string& subKey,
                                          const std::string& valueName) const override;

 private:
  IdleSuspendSource& source_;
};

}  // namespace platform::registry
