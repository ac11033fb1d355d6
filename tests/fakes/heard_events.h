// A listener that keeps what the engine told: every event, and the
// operator's lines they make.
#pragma once

#include <string>
#include <vector>

#include "app/engine/event_lines.h"
#include "app/engine/watch_events.h"

namespace orvantix::tests {

class HeardEvents : public WatchListener {
 public:
  std::vector<WatchEvent> events;
  std::vector<std::string> lines;

  void OnWatchEvent(const WatchEvent& event) override {
    events.push_back(event);
    if (const auto text = EventLineText(event)) lines.push_back(*text);
  }
  bool Has(const std::string& start) const {
    for (const std::string& line : lines)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }
};

}  // namespace orvantix::tests
