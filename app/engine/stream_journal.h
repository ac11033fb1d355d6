// The journal written to a stream (standard error in the program): one
// line each, "YYYY-MM-DD HH:MM:SS orvantix: <what>".
#pragma once

#include <ostream>
#include <string>

#include "app/engine/clock.h"
#include "app/engine/watch_journal.h"

namespace orvantix {

class StreamJournal final : public WatchJournal {
 public:
  StreamJournal(std::ostream& out, const Clock& clock) : out_(out), clock_(clock) {}
  void Note(const std::string& line) override;

 private:
  std::ostream& out_;
  const Clock& clock_;
};

}  // namespace orvantix
