/*
 * Delivers socket notifications that arrive as window messages to the control that owns each
 * window. HookWindow records the control in a slot and swaps the window's procedure for
 * SocketWindowProc, bound to this table, keeping the old procedure. SocketWindowProc finds the
 * slot by window handle and either calls the control's OnSocketEvent or forwards the message to
 * the saved procedure. UnhookWindow puts that procedure back and clears the slot. A slot counts as
 * free while its handle is 0.
 */
#include "tarnix/hook_table.h"

#include "platform/net/async_socket.h"
#include "platform/window/message_window.h"
#include "tarnix/pelmora.h"

namespace tarnix {

namespace window = platform::window;

// Free slots hold handle 0, so searching for 0 returns the lowest free index.
int HookTable::FreeSlot() const { return FindHookSlot(0); }

int HookTable::FindHookSlot(window::Handle hwnd) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].hWnd == hwnd) return static_cast<int>(i);
  }
  return -1;
}

void HookTable::HookWindow(window::Handle hwnd, int slot, Pelmora* control) {
  // at() throws std::out_of_range for a slot of -1 or 256 and above, so a failed FreeSlot result
  // cannot write past the array.
  HookSlot& entry = slots_.at(static_cast<std::size_t>(slot));
  entry.control = control;
  entry.previous =
      window::SetWindowProc(hwnd, window::MakeWindowProc<&HookTable::SocketWindowProc>(this));
  entry.hWnd = hwnd;
}

void HookTable::UnhookWindow(int slot) {
  HookSlot& entry = slots_.at(static_cast<std::size_t>(slot));
  if (entry.hWnd != 0) window::SetWindowProc(entry.hWnd, entry.previous);
  entry = HookSlot{};
}

std::intptr_t HookTable::SocketWindowProc(window::Handle hwnd, std::uint32_t message,
                                          std::uintptr_t wParam, std::intptr_t lParam) {
  const int slot = FindHookSlot(hwnd);
  if (slot < 0) return 0;
  // A copy, so a handler that unhooks and clears this slot does not change the control or previous
  // procedure this call uses.
  const HookSlot entry = slots_[static_cast<std::size_t>(slot)];
  if (message == kSocketNotify) {
    entry.control->OnSocketEvent(wParam, platform::net::SelectEvent(lParam),
                                 platform::net::SelectError(lParam));
    return 0;
  }
  // Every other message goes to the procedure that was in place before hooking.
  return window::CallWindowProc(entry.previous, hwnd, message, wParam, lParam);
}

}  // namespace tarnix
