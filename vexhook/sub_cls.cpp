/*
 * SubCls is the public face over the SubclassFunctions owned by Library. Each method forwards to
 * it inside a try block. Failures in SetSubclass and GetSubclass go to AbortAllSubclassing, which
 * ends every subscription and throws a VexhookError. The message-list calls swallow errors, and
 * ReturnWindowMessages turns a failure into its "no subscription" code. Library creates one
 * predeclared SubCls on first request. IWindFunc's defaults do nothing, so an implementer
 * overrides only what it uses.
 */
#include <utility>

#include "vexhook/subclass_functions.h"
#include "vexhook/vexhook.h"

namespace vexhook {

// The description is also passed as what(), so code that catches std::exception still sees the
// text.
VexhookError::VexhookError(std::int32_t number, std::string source, std::string description,
                           std::string helpFile, std::int32_t helpContext,
                           std::int32_t lastDllError)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)),
      helpFile_(std::move(helpFile)),
      helpContext_(helpContext),
      lastDllError_(lastDllError) {}

// The empty default lets an implementer that only wants end notifications skip this method.
void IWindFunc::WindowFunction(Handle&, std::int32_t&, std::uintptr_t&, std::intptr_t&,
                               std::intptr_t&, bool, WindProcCallControl&,
                               platform::window::WindowProc) {}

void IWindFunc::SubclassEndNotification(Handle, SubclassEndReason, std::int32_t, const std::string&,
                                        const std::string&, const std::string&, std::int32_t,
                                        std::int32_t) {}

SubCls::SubCls(Library& library) : functions_(&library.Functions()) {}

SubCls::~SubCls() {
  try {
    // Windows get their procedures back without anyone being notified. Errors are swallowed
    // because a destructor must not throw.
    functions_->RestoreAllWindows();
  } catch (...) {
  }
}

bool SubCls::IsSubclassed(Handle hWnd, IWindFunc* windFuncImplementer) {
  try {
    return functions_->IsSubclassed(hWnd, windFuncImplementer);
  } catch (...) {
    // Whatever failed, the caller sees only a generic internal error.
    throw VexhookError(kErrInternal, ErrorSource("IsSubclassed"), "Internal Error");
  }
}

void SubCls::SetSubclass(Handle hWnd, IWindFunc* windFuncImplementer, SubclassType newSubclassType,
                         bool processAllMessages, bool outsideCall) {
  try {
    if (newSubclassType == vexNoSubclass) {
      // Only a subscription of this implementer on this window is ended; an
      // absent window or implementer names none.
      if (functions_->FindSubclasser(hWnd, windFuncImplementer))
        functions_->StopSubclass(hWnd, windFuncImplementer, vexNormalTermination);
      return;
    }
    // Relies on the valid modes being a contiguous range. A value such as 5 returns silently.
    if (newSubclassType < vexPreSubclass || newSubclassType > vexPreAndPostSubclass) return;
    // An existing subscription has its mode changed in place, so it keeps its position among the
    // window's subscribers.
    Subclassers::Entry subscription = functions_->FindSubclasser(hWnd, windFuncImplementer);
    if (!subscription) {
      // StartSubclass either registers the subscription or aborts and throws. Looking it up again
      // guards the following dereference.
      functions_->StartSubclass(hWnd, windFuncImplementer, outsideCall);
      subscription = functions_->FindSubclasser(hWnd, windFuncImplementer);
      if (!subscription) throw std::logic_error("subscription not registered");
    }
    subscription->SetSubclassState(newSubclassType);
    subscription->SetSubclassAllMessages(processAllMessages);
  } catch (...) {
    // With raiseAgain true this ends every subscription on every window and then throws, so the
    // caller gets the error as a VexhookError.
    functions_->AbortAllSubclassing(CaptureError(std::current_exception(), "SetSubclass"), true);
  }
}

SubclassType SubCls::GetSubclass(Handle hWnd, IWindFunc* windFuncImplementer) {
  try {
    const Subclassers::Entry subscription = functions_->FindSubclasser(hWnd, windFuncImplementer);
    return subscription ? subscription->SubclassState() : vexNoSubclass;
  } catch (...) {
    functions_->AbortAllSubclassing(CaptureError(std::current_exception(), "GetSubclass"), true);
  }
  return vexNoSubclass;
}

void SubCls::AddWindowMessage(Handle hWnd, IWindFunc* windFuncImplementer, std::int32_t message) {
  try {
    // Without a subscription the call does nothing, which is why a message added before
    // SetSubclass is lost.
    if (auto subscription = functions_->FindSubclasser(hWnd, windFuncImplementer))
      subscription->AddMessage(message);
  } catch (...) {
  }
}

void SubCls::RemoveWindowMessage(Handle hWnd, IWindFunc* windFuncImplementer,
                                 std::int32_t message) {
  try {
    if (auto subscription = functions_->FindSubclasser(hWnd, windFuncImplementer))
      subscription->RemoveMessage(message);
  } catch (...) {
  }
}

MessageList SubCls::ReturnWindowMessages(Handle hWnd, IWindFunc* windFuncImplementer) {
  // Returned in place of a list, so callers must tell these codes apart from real message lists.
  constexpr std::int32_t kNoSubscription = 2;
  constexpr std::int32_t kAllMessages = 1;
  try {
    const Subclassers::Entry subscription = functions_->FindSubclasser(hWnd, windFuncImplementer);
    if (!subscription) return kNoSubscription;
    if (subscription->SubclassAllMessages()) return kAllMessages;
    return subscription->SubclassedMessages();
  } catch (...) {
    return kNoSubscription;
  }
}

Library::Library() : functions_(std::make_unique<SubclassFunctions>()) {}

// Resetting in the body runs SubCls's destructor, which uses functions_, while functions_ still
// exists.
Library::~Library() { predeclared_.reset(); }

SubCls& Library::PredeclaredSubCls() {
  // Built once and bound to this library, so every call returns the same object.
  if (!predeclared_) predeclared_.emplace(*this);
  return *predeclared_;
}

}  // namespace vexhook
