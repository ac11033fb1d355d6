// A camera that went away: how long a quiet stream may last before it
// counts as lost, and the lost driver that is connected again after a
// growing delay (ReconnectDelay) until it is back or another is chosen.
// The tries are due on the event loop's thread.
#pragma once

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/capture/driver_list.h"
#include "platform/capture/reconnect_delay.h"

namespace platform::capture {

// Five seconds without a frame, or three frame times when that is longer:
// a picture that merely freezes helps nobody.
std::chrono::milliseconds StallLimit(std::int32_t frameRate);

class LostCamera {
 public:
  // tryAgain runs when a try is due.
  explicit LostCamera(std::function<void()> tryAgain);
  LostCamera(const LostCamera&) = delete;
  LostCamera& operator=(const LostCamera&) = delete;

  // The first try comes after ReconnectDelay::kFirst.
  void Lose(const DriverEntry& driver, std::string reason);
  // The try failed: the next one is due after a longer wait, returned.
  std::chrono::milliseconds TryFailed();
  // Back, or given up for another driver: no more tries.
  void Clear();

  bool IsLost() const { return driver_ != nullptr; }
  const DriverEntry* Driver() const { return driver_.get(); }
  const std::string& Reason() const { return reason_; }

 private:
  std::unique_ptr<DriverEntry> driver_;
  std::string reason_;
  ReconnectDelay delay_;
  QTimer timer_;
};

}  // namespace platform::capture
