// What the watch does, one short line each, for the operator: a terminal,
// or the system journal when the program runs as a service.
#pragma once

#include <string>

namespace orvantix {

class WatchJournal {
 public:
  virtual ~WatchJournal() = default;
  virtual void Note(const std::string& line) = 0;
};

}  // namespace orvantix
