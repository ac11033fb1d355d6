// What happens to the watch, told to whoever listens: the stderr lines, the
// remote console, the mail, and any subsystem added later (a status page,
// home automation, event commands). Listeners learn of the watch from these
// events and from Engine::Status(), never from the window.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace orvantix {

enum class WatchEventKind {
  kWatchOn,
  kWatchOff,
  kRecordingStarted,  // file
  kRecordingEnded,    // file, seconds, complete
  kRecordingFailed,   // text = reason; file = the file removed, if any
  kCameraLost,        // text = the driver's status
  kCameraBack,
  kMailSent,    // text = the address
  kMailFailed,  // text = why
  kRepairStarted,
  kRepairDone,
  kNotice,  // text = something else an operator wants to know
};

struct WatchEvent {
  WatchEvent() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): events are told as {kind, file, text, ...}
  WatchEvent(WatchEventKind eventKind, std::string eventFile = {}, std::string eventText = {},
             std::int64_t eventSeconds = 0, bool eventComplete = true)
      : kind(eventKind),
        file(std::move(eventFile)),
        text(std::move(eventText)),
        seconds(eventSeconds),
        complete(eventComplete) {}

  WatchEventKind kind = WatchEventKind::kNotice;
  std::string file;
  std::string text;
  std::int64_t seconds = 0;
  // A recording whose capture reported no write failure.
  bool complete = true;
};

class WatchListener {
 public:
  virtual ~WatchListener() = default;
  // Runs on the UI thread, inside the engine operation that caused it: a
  // listener must not call back into an engine operation from here.
  virtual void OnWatchEvent(const WatchEvent& event) = 0;
};

}  // namespace orvantix
