/*
 * Keeps the listeners in the order they were added and tells them each event one after another.
 */
#include "app/engine/watch_listeners.h"

#include <algorithm>

namespace orvantix {

void WatchListeners::Add(WatchListener* listener) {
  // Null and duplicate pointers are ignored, so each listener hears an event once.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void WatchListeners::Remove(WatchListener* listener) { std::erase(listeners_, listener); }

void WatchListeners::Tell(const WatchEvent& event) const {
  // A copy: a listener may remove itself or another one meanwhile.
  const std::vector<WatchListener*> now = listeners_;
  for (WatchListener* listener : now) {
    // A listener removed by an earlier one during this round is skipped.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      listener->OnWatchEvent(event);
  }
}

}  // namespace orvantix
