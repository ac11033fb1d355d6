// The library's table of hooked control windows: 256 slots, each routing
// one control window's socket notifications to the control that owns it.
// Slots do not keep their control alive; a control frees its slot before
// it ends.
#pragma once

#include <array>
#include <cstdint>

#include "platform/window/window_proc.h"

namespace tarnix {

class Pelmora;

inline constexpr std::size_t kHookSlots = 256;
// The socket notification: the first application message plus one.
inline constexpr std::uint32_t kSocketNotify = 1025;

class HookTable {
 public:
  // The lowest free slot, or -1.
  int FreeSlot() const;
  int FindHookSlot(platform::window::Handle hwnd) const;
  // Replaces the window's procedure by the socket procedure.
  void HookWindow(platform::window::Handle hwnd, int slot, Pelmora* control);
  // Puts the previous procedure back and frees the slot.
  void UnhookWindow(int slot);

 private:
  struct HookSlot {
    Pelmora* control = nullptr;
    platform::window::Handle hWnd = 0;
    platform::window::WindowProc previous;
  };

  std::intptr_t SocketWindowProc(platform::window::Handle hwnd, std::uint32_t message,
                                 std::uintptr_t wParam, std::intptr_t lParam);

  std::array<HookSlot, kHookSlots> slots_{};
};

}  // namespace tarnix
