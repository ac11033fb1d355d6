// Keeps the host awake while a hooked window refuses suspend: it sends the
// suspend query (message 536, wParam 0) to the watched windows when one is
// added, when asked to, and every 30 s; while any answers the refusal value
// it holds a "sleep:idle" block lock, and it lets go as soon as none does.
// Without a bus it does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/power/inhibitor_bus.h"
#include "platform/window/window_proc.h"

class QTimer;

namespace platform::power {

inline constexpr std::uint32_t kWmPowerBroadcast = 536;
inline constexpr std::uintptr_t kPbtQuerySuspend = 0;
// "DQMB" in memory.
inline constexpr std::intptr_t kBroadcastQueryDeny = 1112363332;
inline constexpr std::chrono::seconds kQueryInterval{30};

class SuspendGuard {
 public:
  explicit SuspendGuard(InhibitorBus& bus);
  ~SuspendGuard();
  SuspendGuard(const SuspendGuard&) = delete;
  SuspendGuard& operator=(const SuspendGuard&) = delete;

  // Adds a window and queries at once.
  void Watch(window::Handle hwnd);
  // Removes a window and queries the rest.
  void Unwatch(window::Handle hwnd);
  // Asks every watched window now and holds or releases the lock.
  void Query();
  bool Holding() const { return lock_.IsOpen(); }

 private:
  void Hold();
  void Release();

  InhibitorBus& bus_;
  std::vector<window::Handle> windows_;
  std::unique_ptr<QTimer> timer_;
  system::UniqueFd lock_;
  bool wanted_ = false;
  bool requesting_ = false;
  // Answers that arrive after the guard has ended find it gone.
  std::shared_ptr<SuspendGuard*> self_;
};

}  // namespace platform::power
