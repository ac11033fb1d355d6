// Vexhook: lets client objects see, change, stop or forward the messages of
// message windows before and after each window's own procedure.
//
// A client implements IWindFunc and subscribes it to a window through
// SubCls. The library holds an implementer without keeping it alive: a
// client ends its subscriptions (SetSubclass with vexNoSubclass) before the
// implementer dies. Everything runs on the thread that owns the windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/window/window_proc.h"

namespace vexhook {

using platform::window::Handle;

enum SubclassEndReason : std::int32_t {
  vexNormalTermination = 0,
  vexErrorTermination = 1,
  vexWindowDestroyed = 2,
};

enum SubclassType : std::int32_t {
  vexNoSubclass = 0,
  vexPreSubclass = 1,
  vexPostSubclass = 2,
  vexPreAndPostSubclass = 3,
};

enum WindProcCallControl : std::int32_t {
  vexContinueAll = 0,
  vexStopMessage = 1,
  vexContinueOriginalOnly = 2,
  vexContinueSubclassOnly = 3,
  vexContinuePreprocessOnly = 4,
  vexContinuePostprocessOnly = 5,
  vexContinueOriginalPreprocessOnly = 6,
  vexContinueOriginalPostprocessOnly = 7,
  vexStopAndForward = 8,
};

// Numbers of the errors the library raises (0x80040000 + n).
inline constexpr std::int32_t kErrImplementerIsNothing = static_cast<std::int32_t>(0x800404DDu);
inline constexpr std::int32_t kErrWindowDoesNotExist = static_cast<std::int32_t>(0x800400E7u);
inline constexpr std::int32_t kErrCouldNotAddSubclass = static_cast<std::int32_t>(0x800402DBu);
inline constexpr std::int32_t kErrNotSubclassed = static_cast<std::int32_t>(0x800404D0u);
inline constexpr std::int32_t kErrInternal = static_cast<std::int32_t>(0x800400FBu);

// A failure raised to the caller, with the details an implementer also
// receives in SubclassEndNotification.
class VexhookError : public std::runtime_error {
 public:
  VexhookError(std::int32_t number, std::string source, std::string description,
               std::string helpFile = {}, std::int32_t helpContext = 0,
               std::int32_t lastDllError = 0);

  std::int32_t Number() const { return number_; }
  const std::string& Source() const { return source_; }
  const std::string& Description() const { return description_; }
  const std::string& HelpFile() const { return helpFile_; }
  std::int32_t HelpContext() const { return helpContext_; }
  std::int32_t LastDllError() const { return lastDllError_; }

 private:
  std::int32_t number_;
  std::string source_;
  std::string description_;
  std::string helpFile_;
  std::int32_t helpContext_;
  std::int32_t lastDllError_;
};

// What a client implements. Both methods do nothing unless overridden.
class IWindFunc {
 public:
  virtual ~IWindFunc() = default;

  // Called before (preProcess true) and/or after the window's own procedure.
  // The message's values, the result and the call control can be changed
  // for the implementers and the procedure that come later.
  virtual void WindowFunction(Handle& hWnd, std::int32_t& message, std::uintptr_t& wParam,
                              std::intptr_t& lParam, std::intptr_t& returnValue, bool preProcess,
                              WindProcCallControl& callControl,
                              platform::window::WindowProc originalWindowProcedure);
  // Once per ended subscription; the error fields are 0 and empty unless
  // the reason is vexErrorTermination.
  virtual void SubclassEndNotification(Handle hWnd, SubclassEndReason reason,
                                       std::int32_t errorNumber, const std::string& errorSource,
                                       const std::string& errorDescription,
                                       const std::string& helpFile, std::int32_t helpContext,
                                       std::int32_t lastDllError);
};

// ReturnWindowMessages: a number (2 no subscription, 1 all messages, 0 none
// listed) or the listed messages in the order they were added.
using MessageList = std::variant<std::int32_t, std::vector<std::int32_t>>;

class SubclassFunctions;
class Library;

// The public face. Instances hold no state of their own: all of them work
// on their Library's registry.
class SubCls {
 public:
  explicit SubCls(Library& library);
  // Puts every hooked window's own procedure back; the subscriptions stay
  // registered but see no messages until they are made anew.
  ~SubCls();
  SubCls(const SubCls&) = delete;
  SubCls& operator=(const SubCls&) = delete;

  // The message constant's name, or "Unknown Message".
  std::string MessageString(std::int32_t message) const;
  // Any subscription at all (no arguments), of the window, of the
  // implementer, or of the implementer on the window.
  bool IsSubclassed(Handle hWnd = 0, IWindFunc* windFuncImplementer = nullptr);
  // vexNoSubclass ends the subscription; types 1 to 3 start it or change its
  // mode in place; other types do nothing. A failure ends every subscription
  // of the thread (vexErrorTermination) and is then raised as VexhookError.
  void SetSubclass(Handle hWnd, IWindFunc* windFuncImplementer, SubclassType newSubclassType,
                   bool processAllMessages = true, bool outsideCall = true);
  SubclassType GetSubclass(Handle hWnd, IWindFunc* windFuncImplementer);
  // Both ignore a missing subscription and a subscription to all messages.
  void AddWindowMessage(Handle hWnd, IWindFunc* windFuncImplementer, std::int32_t message);
  void RemoveWindowMessage(Handle hWnd, IWindFunc* windFuncImplementer, std::int32_t message);
  MessageList ReturnWindowMessages(Handle hWnd, IWindFunc* windFuncImplementer);

 private:
  SubclassFunctions* functions_;
};

// Vexhook on one thread: the registry of its subscriptions and the shared
// window procedure. Create it on the thread that owns the windows; it must
// outlive every SubCls made from it. Ending it puts every hooked window's
// own procedure back without notifying anyone.
class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The instance a client uses without creating one, made on first use.
  SubCls& PredeclaredSubCls();
  SubclassFunctions& Functions() { return *functions_; }

 private:
  std::unique_ptr<SubclassFunctions> functions_;
  std::optional<SubCls> predeclared_;
};

}  // namespace vexhook
