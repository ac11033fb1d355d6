// The shared window procedure: every message of a hooked window passes
// through the window's subscriptions around the window's own procedure.
#include <exception>

#include "platform/window/message_window.h"
#include "vexhook/subclass_functions.h"

namespace vexhook {

namespace {

bool EndsPreprocessing(WindProcCallControl c) {
  return c == vexStopMessage || c == vexContinueOriginalOnly || c == vexContinuePostprocessOnly ||
         c == vexContinueOriginalPostprocessOnly || c == vexStopAndForward;
}

bool CallsOwnProcedure(WindProcCallControl c) {
  return c == vexContinueAll || c == vexContinueOriginalOnly ||
         c == vexContinueOriginalPreprocessOnly || c == vexContinueOriginalPostprocessOnly;
}

bool RunsPostprocessing(WindProcCallControl c) {
  return c == vexContinueAll || c == vexContinueSubclassOnly || c == vexContinuePostprocessOnly ||
         c == vexContinueOriginalPostprocessOnly;
}

bool EndsPostprocessing(WindProcCallControl c) {
  return c == vexStopMessage || c == vexContinueOriginalOnly || c == vexContinuePreprocessOnly ||
         c == vexContinueOriginalPreprocessOnly || c == vexStopAndForward;
}

bool Wants(const Subclasser& subscription, bool preProcess, std::int32_t message) {
  const SubclassType state = subscription.SubclassState();
  const bool inPhase = preProcess ? (state == vexPreSubclass || state == vexPreAndPostSubclass)
                                  : (state == vexPostSubclass || state == vexPreAndPostSubclass);
  return !subscription.Ended() && inPhase && subscription.MessageIsSubclassed(message);
}

}  // namespace

std::intptr_t SubclassFunctions::SubclassWndProc(Handle hWnd, std::uint32_t message,
                                                 std::uintptr_t wParam, std::intptr_t lParam) {
  const SubclassedWindows::Entry entry = FindSubclassedWindow(hWnd);
  if (!entry) return 0;
  const platform::window::WindowProc original = entry->OriginalWindowFunction();

  // What the implementers may change, and what the own procedure sees.
  Handle h = hWnd;
  auto m = static_cast<std::int32_t>(message);
  std::uintptr_t w = wParam;
  std::intptr_t l = lParam;
  std::intptr_t result = 0;
  WindProcCallControl control = vexContinueAll;
  bool ownProcedureCalled = false;

  auto callImplementer = [&](const Subclasser& subscription, bool preProcess) {
    IWindFunc* implementer = subscription.ContainedIWindFunc();
    if (implementer == nullptr) return;
    try {
      implementer->WindowFunction(h, m, w, l, result, preProcess, control, original);
    } catch (...) {
      // An implementer's failure is its own; the message goes on.
    }
  };

  try {
    // Subscriptions that end during the walk are skipped; new ones wait for
    // the next message.
    const auto preOrder = entry->ContainedSubclassers().Snapshot();
    for (auto it = preOrder.rbegin(); it != preOrder.rend(); ++it) {
      if (Wants(**it, true, m)) callImplementer(**it, true);
      if (EndsPreprocessing(control)) break;
    }
  } catch (...) {
    AbortAllSubclassing(CaptureError(std::current_exception(), "SubclassWndProc"), false);
    return platform::window::CallWindowProc(original, h, static_cast<std::uint32_t>(m), w, l);
  }

  // The own procedure's failures are not the library's: they reach the sender.
  if (CallsOwnProcedure(control)) {
    ownProcedureCalled = true;
    result = platform::window::CallWindowProc(original, h, static_cast<std::uint32_t>(m), w, l);
  }

  try {
    if (RunsPostprocessing(control)) {
      for (const auto& subscription : entry->ContainedSubclassers().Snapshot()) {
        if (Wants(*subscription, false, m)) callImplementer(*subscription, false);
        if (EndsPostprocessing(control)) break;
      }
    }
    if (control == vexStopAndForward)
      result = platform::window::SendMessage(h, static_cast<std::uint32_t>(m), w, l);
    if (static_cast<std::uint32_t>(m) == platform::window::kWmNcDestroy)
      EndSubscriptionsOfDestroyedWindow(h);
  } catch (...) {
    AbortAllSubclassing(CaptureError(std::current_exception(), "SubclassWndProc"), false);
    // A message is never lost, and never reaches the own procedure twice.
    if (!ownProcedureCalled)
      result = platform::window::CallWindowProc(original, h, static_cast<std::uint32_t>(m), w, l);
  }
  return result;
}

void SubclassFunctions::EndSubscriptionsOfDestroyedWindow(Handle hWnd) {
  const SubclassedWindows::Entry window = FindSubclassedWindow(hWnd);
  if (!window) return;
  // Every subscription present now ends exactly once, also when a
  // notification ends others of this window itself.
  for (const auto& subscription : window->ContainedSubclassers().Snapshot()) {
    IWindFunc* implementer = subscription->ContainedIWindFunc();
    if (subscription->Ended() || implementer == nullptr) continue;
    if (FindSubclasser(hWnd, implementer) == subscription)
      StopSubclass(hWnd, implementer, vexWindowDestroyed);
  }
}

}  // namespace vexhook
