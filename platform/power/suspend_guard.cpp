/*
 * Polls the watched windows with the suspend query and keeps an inhibitor lock open while any of
 * them refuses. Watch, Unwatch, the timer and direct calls all lead to Query, which picks Hold or
 * Release. Hold keeps at most one request outstanding and stores the answer only if the lock is
 * still wanted when it arrives. self_ is shared with pending answers only through weak pointers,
 * so an answer that arrives after destruction does nothing.
 */
#include "platform/power/suspend_guard.h"

#include <QTimer>
#include <algorithm>

#include "platform/window/message_window.h"

namespace platform::power {

namespace {

constexpr const char* kWhat = "sleep:idle";
constexpr const char* kWho = "Orvantix";
constexpr const char* kWhy = "The camera watch refuses suspend";
constexpr const char* kMode = "block";

}  // namespace

SuspendGuard::SuspendGuard(InhibitorBus& bus)
    : bus_(bus), timer_(std::make_unique<QTimer>()), self_(std::make_shared<SuspendGuard*>(this)) {
  timer_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kQueryInterval));
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Query(); });
}

SuspendGuard::~SuspendGuard() = default;

void SuspendGuard::Watch(window::Handle hwnd) {
  if (std::find(windows_.begin(), windows_.end(), hwnd) == windows_.end()) windows_.push_back(hwnd);
  if (bus_.Available() && !timer_->isActive()) timer_->start();
  Query();
}

void SuspendGuard::Unwatch(window::Handle hwnd) {
  std::erase(windows_, hwnd);
  if (windows_.empty()) timer_->stop();
  Query();
}

void SuspendGuard::Query() {
  if (!bus_.Available()) return;
  bool refused = false;
  // Iterates over a copy, so windows_ may change while a window handles the message.
  for (window::Handle hwnd : std::vector<window::Handle>(windows_)) {
    if (window::IsWindow(hwnd) &&
        window::SendMessage(hwnd, kWmPowerBroadcast, kPbtQuerySuspend, 0) == kBroadcastQueryDeny)
      refused = true;
  }
  if (refused) {
    Hold();
  } else {
    Release();
  }
}

void SuspendGuard::Hold() {
  wanted_ = true;
  // A failed request leaves lock_ closed and requesting_ false, so the next refusing Query asks
  // again.
  if (lock_.IsOpen() || requesting_) return;
  requesting_ = true;
  std::weak_ptr<SuspendGuard*> guard = self_;
  bus_.Inhibit(kWhat, kWho, kWhy, kMode, [guard](system::UniqueFd lock) {
    const auto self = guard.lock();
    if (!self) return;  // the lock closes with the descriptor
    SuspendGuard& g = **self;
    g.requesting_ = false;
    // The answer may come after the windows stopped refusing.
    if (g.wanted_) g.lock_ = std::move(lock);
  });
}

void SuspendGuard::Release() {
  wanted_ = false;
  lock_ = system::UniqueFd();
}

}  // namespace platform::power
