// The engine's list of listeners. A listener may be added or removed while
// an event is being told; the change holds from the next event on.
#pragma once

#include <vector>

#include "app/engine/watch_events.h"

namespace orvantix {

class WatchListeners {
 public:
  void Add(WatchListener* listener);
  void Remove(WatchListener* listener);
  void Tell(const WatchEvent& event) const;

 private:
  std::vector<WatchListener*> listeners_;
};

}  // namespace orvantix
