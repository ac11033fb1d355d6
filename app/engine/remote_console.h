// What the engine needs of the remote console: the listener's port at
// start-up, and opening and closing the listener when a password is set or
// cleared. The console class implements it; the form hands it over.
#pragma once

#include <cstdint>

namespace orvantix {

class RemoteConsole {
 public:
  virtual ~RemoteConsole() = default;
  virtual void SetLocalPort(std::int32_t port) = 0;
  // Binds and listens when the listener is closed. False when the port
  // cannot be had; the console has traced why.
  virtual bool StartListening() = 0;
  // Closes the listener, or the running session with it.
  virtual void StopListening() = 0;
};

}  // namespace orvantix
