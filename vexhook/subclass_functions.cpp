/*
 * Keeps a registry of subclassed windows, each with an ordered list of subscribed implementers.
 * StartSubclass registers a subscription and points the window at one shared procedure, saving the
 * window's previous procedure. StopSubclass removes a subscriber, and when the last one leaves it
 * puts the saved procedure back and drops the window. Any failure goes through CaptureError into
 * AbortAllSubclassing. That restores every window, empties the registry, tells each implementer of
 * an error ending and rethrows.
 */
#include "vexhook/subclass_functions.h"

#include <utility>

#include "platform/window/message_window.h"

namespace vexhook {

std::string ErrorSource(const char* routine) {
  // Builds the Source text from a fixed prefix followed by the routine name.
  return std::string("Kestrune.MSubclassFunctions.") + routine;
}

ErrorInfo CaptureError(const std::exception_ptr& error, const char* routine) {
  // Help file and context keep their defaults unless a VexhookError supplies them.
  ErrorInfo record;
  try {
    // Rethrowing is the only way to learn the type behind an exception_ptr. The catch order sends
    // VexhookError to the first branch before the general std::exception branch.
    std::rethrow_exception(error);
  } catch (const VexhookError& e) {
    record.Number = e.Number();
    record.Source = e.Source();
    record.Description = e.Description();
    record.HelpFile = e.HelpFile();
    record.HelpContext = e.HelpContext();
    record.LastDllError = e.LastDllError();
  } catch (const std::exception& e) {
    record.Number = kErrInternal;
    record.Source = ErrorSource(routine);
    record.Description = e.what();
  } catch (...) {
    record.Number = kErrInternal;
    record.Source = ErrorSource(routine);
    record.Description = "Internal Error";
  }
  return record;
}

SubclassFunctions::~SubclassFunctions() {
  // Nobody is told: the implementers may be gone already.
  RestoreAllWindows();
  windows_.Clear();
}

void SubclassFunctions::StartSubclass(Handle hWnd, IWindFunc* implementer, bool outsideCall) {
  try {
    if (implementer == nullptr) {
      throw VexhookError(kErrImplementerIsNothing, ErrorSource("StartSubclass"),
                         "WindFuncImplementer is nothing");
    }
    if (!platform::window::IsWindow(hWnd)) {
      throw VexhookError(kErrWindowDoesNotExist, ErrorSource("StartSubclass"),
                         "Window does not exist");
    }
    // Returns the window's existing entry or adds a new one at the front.
    SubclassedWindows::Entry entry = windows_.ReturnObject(hWnd);
    Subclassers::Entry added;
    try {
      // A duplicate implementer throws invalid_argument. It is caught so that added stays empty
      // and is reported below as kErrCouldNotAddSubclass. Other exceptions still reach the outer
      // catch.
      added = entry->ContainedSubclassers().Add(implementer, outsideCall);
    } catch (const std::invalid_argument&) {
    }
    if (!added) {
      throw VexhookError(kErrCouldNotAddSubclass, ErrorSource("StartSubclass"),
                         "Could not add a subclass.  This window may already be subclassed "
                         "against the IWindFunc object.");
    }
    // Called on every start but changes nothing once the shared procedure is in place.
    InstallWindowProc(*entry);
  } catch (...) {
    AbortAllSubclassing(CaptureError(std::current_exception(), "StartSubclass"), true);
  }
}

void SubclassFunctions::StopSubclass(Handle hWnd, IWindFunc* implementer,
                                     SubclassEndReason reason) {
  try {
    SubclassedWindows::Entry entry = FindSubclassedWindow(hWnd);
    if (!entry) {
      throw VexhookError(kErrNotSubclassed, ErrorSource("StopSubclass"),
                         "The window with hwnd provided is not currently subclassed");
    }
    if (!entry->ContainedSubclassers().Remove(implementer)) {
      throw VexhookError(kErrNotSubclassed, ErrorSource("StopSubclass"),
                         "The IWindFunc object provided is not registered as performing "
                         "subclassing for the hwnd provided");
    }
    // Only the last subscriber leaving restores the window and drops its entry. Both happen before
    // the notification, so a handler that subscribes again starts from a clean state.
    if (entry->ContainedSubclassers().Count() == 0) {
      RestoreWindow(*entry);
      windows_.Remove(entry->HWnd());
    }
    // The implementer hears of the ending only after the registry is updated, with zero and empty
    // error details.
    implementer->SubclassEndNotification(entry->HWnd(), reason, 0, "", "", "", 0, 0);
  } catch (...) {
    AbortAllSubclassing(CaptureError(std::current_exception(), "StopSubclass"), true);
  }
}

// A handle of 0 or a null implementer acts as a wildcard. For example, (0, A) scans every window
// for A, and (0, nullptr) asks whether any window is subclassed at all.
bool SubclassFunctions::IsSubclassed(Handle hWnd, IWindFunc* implementer) const {
  if (hWnd != 0 && implementer != nullptr) return FindSubclasser(hWnd, implementer) != nullptr;
  if (hWnd != 0) return FindSubclassedWindow(hWnd) != nullptr;
  if (implementer == nullptr) return windows_.Count() > 0;
  for (const auto& window : windows_.Snapshot()) {
    if (window->ContainedSubclassers().Find(implementer)) return true;
  }
  return false;
}

SubclassedWindows::Entry SubclassFunctions::FindSubclassedWindow(Handle hWnd) const {
  return windows_.Find(hWnd);
}

Subclassers::Entry SubclassFunctions::FindSubclasser(Handle hWnd, IWindFunc* implementer) const {
  SubclassedWindows::Entry window = windows_.Find(hWnd);
  if (!window || implementer == nullptr) return nullptr;
  return window->ContainedSubclassers().Find(implementer);
}

platform::window::WindowProc SubclassFunctions::SharedWindowProc() {
  // InstallWindowProc relies on this comparing equal to the procedure it installed earlier for the
  // same object.
  return platform::window::MakeWindowProc<&SubclassFunctions::SubclassWndProc>(this);
}

void SubclassFunctions::InstallWindowProc(SubclassedWindow& entry) {
  const platform::window::WindowProc current = platform::window::GetWindowProc(entry.HWnd());
  // An already redirected window keeps the original saved the first time. Saving again would store
  // the shared procedure and make restoring impossible.
  if (current == SharedWindowProc()) return;
  entry.SetOriginalWindowFunction(current);
  platform::window::SetWindowProc(entry.HWnd(), SharedWindowProc());
}

void SubclassFunctions::RestoreWindow(SubclassedWindow& entry) {
  // An entry whose window never got the shared procedure has nothing to
  // put back; a null procedure would silence the window.
  if (!entry.OriginalWindowFunction()) return;
  // A window that no longer exists is skipped; its entry stays until the registry is cleared.
  if (platform::window::IsWindow(entry.HWnd()))
    platform::window::SetWindowProc(entry.HWnd(), entry.OriginalWindowFunction());
}

void SubclassFunctions::RestoreAllWindows() {
  // Iterates a snapshot and leaves every entry in place; callers clear or remove entries
  // themselves.
  for (const auto& window : windows_.Snapshot()) RestoreWindow(*window);
}

void SubclassFunctions::AbortAllSubclassing(const ErrorInfo& record, bool raiseAgain) {
  try {
    // A restore failure is swallowed so that the notifications and the rethrow below still happen.
    RestoreAllWindows();
  } catch (...) {
  }
  // The registry is emptied before anyone is told, so an implementer that
  // subscribes again from its notification keeps that subscription, and
  // nobody is told twice.
  std::vector<std::pair<Handle, IWindFunc*>> ended;
  // Every window and implementer pair is collected before clearing, because clearing empties the
  // lists being read.
  for (const auto& window : windows_.Snapshot()) {
    for (const auto& subscription : window->ContainedSubclassers().Snapshot())
      ended.emplace_back(window->HWnd(), subscription->ContainedIWindFunc());
  }
  windows_.Clear();
  for (const auto& [hWnd, implementer] : ended) {
    try {
      // Each notification's exceptions are swallowed so one implementer cannot stop the others
      // from being told.
      implementer->SubclassEndNotification(hWnd, vexErrorTermination, record.Number, record.Source,
                                           record.Description, record.HelpFile, record.HelpContext,
                                           record.LastDllError);
    } catch (...) {
    }
  }
  // With raiseAgain the same error details are thrown as a VexhookError, whatever the exception's
  // original type.
  if (raiseAgain) {
    throw VexhookError(record.Number, record.Source, record.Description, record.HelpFile,
                       record.HelpContext, record.LastDllError);
  }
}

}  // namespace vexhook
