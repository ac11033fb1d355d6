/*
 * Turns watch events into time-stamped lines for the operator. EventLineText picks each kind's
 * text, and OnWatchEvent passes only the kinds that have one to Write, which prefixes the local
 * wall-clock time taken from the clock.
 */
#include "app/engine/event_lines.h"

#include <ctime>

namespace orvantix {

std::optional<std::string> EventLineText(const WatchEvent& event) {
  switch (event.kind) {
    case WatchEventKind::kWatchOn:
      return "watch on";
    case WatchEventKind::kWatchOff:
      return "watch off";
    case WatchEventKind::kRecordingStarted:
      return "recording started: " + event.file;
    case WatchEventKind::kRecordingEnded:
      return "recording ended: " + event.file + " (" + std::to_string(event.seconds) + " s)";
    case WatchEventKind::kRecordingFailed:
      return "recording failed: " + event.text +
             (event.file.empty() ? std::string() : " (" + event.file + " removed)");
    case WatchEventKind::kCameraLost:
      return "camera lost: " + event.text;
    case WatchEventKind::kCameraBack:
      return "camera back";
    case WatchEventKind::kMailSent:
      return "mail sent to " + event.text;
    case WatchEventKind::kMailFailed:
      return "mail failed: " + event.text;
    case WatchEventKind::kNotice:
      return event.text;
    case WatchEventKind::kRepairStarted:
    case WatchEventKind::kRepairDone:
      break;  // the repair tells of each file itself
  }
  // Reached only for the repair kinds, which break out of the switch.
  return std::nullopt;
}

void EventLines::OnWatchEvent(const WatchEvent& event) {
  if (const auto text = EventLineText(event)) Write(*text);
}

void EventLines::Write(const std::string& line) {
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_.WallNow());
  std::tm local{};
  // localtime_r fills the caller's struct, so no shared static buffer is involved.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One write per line, flushed, so lines of a service never interleave.
  out_ << (std::string(stamp) + " orvantix: " + line + "\n") << std::flush;
}

}  // namespace orvantix
