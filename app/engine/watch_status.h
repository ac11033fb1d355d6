// The watch as the engine knows it, for readers outside the engine: the
// texts it shows in the status panels and the facts behind them.
#pragma once

#include <string>

namespace orvantix {

struct WatchStatus {
  // The status panels' texts, as the engine last set them.
  std::string deviationText;  // panel 1
  std::string stateWord;      // panel 2: OFF, STANDBY, RECORDING, ...
  std::string refreshText;    // panel 3
  std::string stopInText;     // panel 4
  std::string message;        // panel 5
  bool watching = false;      // the watch is on
  bool recording = false;     // a recording has started and not yet ended
  bool startPending = false;  // a recording is decided and its capture about to start
  bool mailing = false;
  bool repairing = false;
  // A camera is selected and working, so the watch can be switched on.
  bool cameraReady = false;
  std::string camera;  // the camera in use, as its menu entry names it
};

}  // namespace orvantix
