// What the engine needs from the main window's message hook: hooked at the
// end of start-up, unhooked at shutdown while the window still lives.
#pragma once

namespace orvantix {

class MessageHook {
 public:
  virtual ~MessageHook() = default;
  virtual void HookMessages() = 0;
  virtual void UnhookMessages() = 0;
};

}  // namespace orvantix
