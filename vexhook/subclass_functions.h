// The engine of the library: starts and ends subscriptions, puts the shared
// window procedure on hooked windows and takes it off again, dispatches
// every message to the interested implementers, and dismantles all
// subclassing of the thread when anything inside the library fails.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "vexhook/subclassed_windows.h"
#include "vexhook/vexhook.h"

namespace vexhook {

// The details of a failure, as raised and as passed to implementers.
struct ErrorInfo {
  std::string Description;
  std::int32_t HelpContext = 0;
  std::string HelpFile;
  std::int32_t LastDllError = 0;
  std::int32_t Number = 0;
  std::string Source;
};

// "Kestrune.MSubclassFunctions." and the routine.
std::string ErrorSource(const char* routine);
// The details of the exception being handled; a failure that is not a
// VexhookError is reported as an internal error of routine.
ErrorInfo CaptureError(const std::exception_ptr& error, const char* routine);

class SubclassFunctions {
 public:
  SubclassFunctions() = default;
  ~SubclassFunctions();
  SubclassFunctions(const SubclassFunctions&) = delete;
  SubclassFunctions& operator=(const SubclassFunctions&) = delete;

  void StartSubclass(Handle hWnd, IWindFunc* implementer, bool outsideCall);
  void StopSubclass(Handle hWnd, IWindFunc* implementer, SubclassEndReason reason);
  // 0 and null count as absent.
  bool IsSubclassed(Handle hWnd, IWindFunc* implementer) const;
  SubclassedWindows::Entry FindSubclassedWindow(Handle hWnd) const;
  Subclassers::Entry FindSubclasser(Handle hWnd, IWindFunc* implementer) const;

  void InstallWindowProc(SubclassedWindow& entry);
  void RestoreWindow(SubclassedWindow& entry);
  void RestoreAllWindows();
  // Ends every subscription (vexErrorTermination with the record's details)
  // and, with raiseAgain, throws the record as VexhookError.
  void AbortAllSubclassing(const ErrorInfo& record, bool raiseAgain);

  std::intptr_t SubclassWndProc(Handle hWnd, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam);
  // The shared procedure as it is put on windows: bound to this registry.
  platform::window::WindowProc SharedWindowProc();

  SubclassedWindows& Windows() { return windows_; }

 private:
  void EndSubscriptionsOfDestroyedWindow(Handle hWnd);

  SubclassedWindows windows_;
};

}  // namespace vexhook
