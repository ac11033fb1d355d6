// What the next start needs to repair a recording that an abnormal end
// (a kill, a crash, a power cut) left unfinished. The engine notes each
// recording before its capture starts and clears the note once the
// recording has been finished and logged; whatever is still noted at the
// next start was cut off.
#pragma once

#include <chrono>
#include <string>

namespace orvantix {

struct UnfinishedRecording {
  std::string file;                                 // the AVI being written
  std::string startText;                            // first text of its log row
  std::chrono::system_clock::time_point startTime;  // its end is this + the frames' duration
  std::string camera;
  float threshold = 0.0f;
};

class RecordingJournal {
 public:
  virtual ~RecordingJournal() = default;
  // Each returns why the journal could not be written, empty when it was.
  virtual std::string RecordingStarting(const UnfinishedRecording& recording) = 0;
  virtual std::string RecordingLogged(const std::string& file) = 0;
};

}  // namespace orvantix
