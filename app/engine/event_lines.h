// The watch's events as lines for the operator, written to a stream
// (standard error in the program, the system journal under a service): one
// line each, "YYYY-MM-DD HH:MM:SS orvantix: <what>".
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/engine/clock.h"
#include "app/engine/watch_events.h"

namespace orvantix {

// The line's text after the time stamp; none for events an operator does
// not need a line for.
std::optional<std::string> EventLineText(const WatchEvent& event);

class EventLines final : public WatchListener {
 public:
  EventLines(std::ostream& out, const Clock& clock) : out_(out), clock_(clock) {}
  void OnWatchEvent(const WatchEvent& event) override;
  void Write(const std::string& line);

 private:
  std::ostream& out_;
  const Clock& clock_;
};

}  // namespace orvantix
