#include "app/engine/stream_journal.h"

#include <ctime>

namespace orvantix {

void StreamJournal::Note(const std::string& line) {
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_.WallNow());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One write per line, flushed, so lines of a service never interleave.
  out_ << (std::string(stamp) + " orvantix: " + line + "\n") << std::flush;
}

}  // namespace orvantix
