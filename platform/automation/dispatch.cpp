/*
 * Thin wrappers over Invoke. PutProperty passes its own parameter copy as the one argument, so an
 * assignment by the callee never reaches the caller.
 */
#include "platform/automation/dispatch.h"

namespace platform::automation {

Variant GetProperty(IDispatch& object, DispId id) {
  return object.Invoke(id, InvokeKind::kPropertyGet, {});
}

void PutProperty(IDispatch& object, DispId id, Variant value) {
  object.Invoke(id, InvokeKind::kPropertyPut, std::span<Variant>(&value, 1));
}

Variant CallMethod(IDispatch& object, DispId id, std::span<Variant> args) {
  return object.Invoke(id, InvokeKind::kMethod, args);
}

}  // namespace platform::automation
