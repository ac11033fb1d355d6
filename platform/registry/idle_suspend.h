// After how long without input the machine suspends by itself, as the
// desktop's power settings and systemd-logind's IdleAction say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::registry {

// One source's setting: whether idleness puts the machine to sleep, and after
// how many seconds.
struct IdleSuspendSetting {
  bool sleeps = false;
  std::uint32_t seconds = 0;
};

class IdleSuspendSource {
 public:
  virtual ~IdleSuspendSource() = default;
  // Seconds until the machine suspends when idle, 0 when it never does,
  // nothing when no source can be read.
  virtual std::optional<std::uint32_t> IdleSuspendSeconds() = 0;
};

// The earliest of the sources that put the machine to sleep; 0 when the
// readable ones never do; nothing when neither can be read.
std::optional<std::uint32_t> EarliestIdleSuspend(const std::optional<IdleSuspendSetting>& desktop,
                                                 const std::optional<IdleSuspendSetting>& logind);
// logind's IdleAction and the desktop's sleep type: the ones that sleep.
bool IsSleepAction(const std::string& action);

// The desktop's idle-suspend setting (gsettings, mains power) and logind's
// IdleAction and IdleActionUSec over the system bus. Each read waits at most
// a second.
class HostIdleSuspend : public IdleSuspendSource {
 public:
  std::optional<std::uint32_t> IdleSuspendSeconds() override;
};

}  // namespace platform::registry
