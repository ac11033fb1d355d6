// The settings the configuration dialog takes over into the running watch,
// all at once (the frame rate goes to the camera, not here).
#pragma once

#include <cstdint>
#include <string>

namespace orvantix {

struct WatchConfiguration {
  std::string VidPath;  // ends with "/"
  std::string EMail;
  std::string SMTPServer;
  std::int32_t LowSpace = 20;
  std::string RemotePW;  // clear text, exactly as typed
  int Notify = 1;
  int APM = 0;
  std::string SAVER;
};

}  // namespace orvantix
