/*
 * Keeps time-stamped failure lists per address, prunes them on each failure, and sets a lockout
 * expiry at the third failure within the window.
 */
#include "app/notify/login_lockout.h"

namespace orvantix {

bool LoginLockout::RecordFailure(const std::string& address) {
  const TimePoint now = clock_.SteadyNow();
  Forget(now);
  auto& times = failures_[address];
  times.push_back(now);
  // Failures at minutes 0, 4 and 9 lock until minute 19; at 0, 4 and 11 the first has aged out,
  // leaving two.
  if (static_cast<int>(times.size()) < kMaxFailures) return false;
  failures_.erase(address);
  lockedUntil_[address] = now + kLockout;
  return true;
}

bool LoginLockout::IsLockedOut(const std::string& address) const {
  auto it = lockedUntil_.find(address);
  return it != lockedUntil_.end() && clock_.SteadyNow() < it->second;
}

// Old entries go, so that many addresses cannot grow the tables for ever.
void LoginLockout::Forget(TimePoint now) {
  for (auto it = failures_.begin(); it != failures_.end();) {
    auto& times = it->second;
    while (!times.empty() && now - times.front() >= kWindow) times.pop_front();
    it = times.empty() ? failures_.erase(it) : std::next(it);
  }
  for (auto it = lockedUntil_.begin(); it != lockedUntil_.end();)
    it = now >= it->second ? lockedUntil_.erase(it) : std::next(it);
}

}  // namespace orvantix
