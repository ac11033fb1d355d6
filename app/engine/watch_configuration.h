// The settings the configuration dialog takes over into the running watch,
// all at once (the frame rate goes to the camera, not here).
#pragma once

#include <cstdint>
#include <string>

#include "app/engine/settings_table.h"

namespace orvantix {

struct WatchConfiguration {
  std::string VidPath;  // ends with "/"
  std::string EMail;
  std::string SMTPServer;
  std::int32_t LowSpace = defaults::kLowSpace;
  std::string RemotePW;  // clear text, exactly as typed
  int Notify = defaults::kNotify;
  int APM = defaults::kAPM;
  std::string SAVER;
};

}  // namespace orvantix
