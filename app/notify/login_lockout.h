// Wrong remote-console passwords counted per address: three within ten
// minutes shut that address out for ten minutes.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

#include "app/engine/clock.h"

namespace orvantix {

class LoginLockout {
 public:
  static constexpr int kMaxFailures = 3;
  static constexpr std::chrono::minutes kWindow{10};
  static constexpr std::chrono::minutes kLockout{10};

  explicit LoginLockout(const Clock& clock) : clock_(clock) {}

  // Counts a wrong password; true when this one shuts the address out.
  bool RecordFailure(const std::string& address);
  bool IsLockedOut(const std::string& address) const;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  void Forget(TimePoint now);

  const Clock& clock_;
  std::map<std::string, std::deque<TimePoint>> failures_;
  std::map<std::string, TimePoint> lockedUntil_;
};

}  // namespace orvantix
