/*
 * Hands out the current wait, then doubles it up to kLongest: 1, 2, 4, 8, 16, 30 s.
 */
#include "platform/capture/reconnect_delay.h"

#include <algorithm>

namespace platform::capture {

std::chrono::milliseconds ReconnectDelay::Next() {
  const auto delay = next_;
  next_ = std::min(next_ * 2, kLongest);
  return delay;
}

}  // namespace platform::capture
