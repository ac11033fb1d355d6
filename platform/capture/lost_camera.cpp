/*
 * A single-shot timer calls tryAgain. Lose keeps a copy of the driver and starts the delays over,
 * TryFailed arms the next longer wait, and Clear stops the timer and forgets the driver and
 * reason.
 */
#include "platform/capture/lost_camera.h"

#include <algorithm>
#include <utility>

namespace platform::capture {
namespace {

constexpr std::chrono::milliseconds kStallLimit{5000};

}  // namespace

std::chrono::milliseconds StallLimit(std::int32_t frameRate) {
  return std::max<std::chrono::milliseconds>(
      kStallLimit, std::chrono::milliseconds(3000 / std::max<std::int32_t>(frameRate, 1)));
}

LostCamera::LostCamera(std::function<void()> tryAgain) {
  timer_.setSingleShot(true);
  // With the timer as context, the connection ends when the timer is destroyed.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tryAgain));
}

void LostCamera::Lose(const DriverEntry& driver, std::string reason) {
  driver_ = std::make_unique<DriverEntry>(driver);
  reason_ = std::move(reason);
  // Reset before Next, so each new loss starts again from the first delay.
  delay_.Reset();
  timer_.start(delay_.Next());
}

std::chrono::milliseconds LostCamera::TryFailed() {
  const auto delay = delay_.Next();
  timer_.start(delay);
  return delay;
}

void LostCamera::Clear() {
  timer_.stop();
  driver_.reset();
  reason_.clear();
}

}  // namespace platform::capture
