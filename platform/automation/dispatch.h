// Dispatch by id: the late-bound interface through which a client reads and
// writes a component's properties, calls its methods and receives its
// events. Every argument is passed by reference: the callee may assign to
// it and the caller reads the new value back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/automation/unknown.h"
#include "platform/automation/variant.h"

namespace platform::automation {

using DispId = std::int32_t;

enum class InvokeKind { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

class IDispatch : public IUnknown {
 public:
  static constexpr InterfaceId kIid = "IDispatch";

  // Throws AutomationError: the member's own errors, kMemberNotFound for an
  // id or kind the object does not have, kBadParamCount, kTypeMismatch.
  virtual Variant Invoke(DispId id, InvokeKind kind, std::span<Variant> args) = 0;
  // Throws AutomationError(kUnknownName) for a name it does not have.
  virtual DispId GetIdOfName(std::string_view name) = 0;

 protected:
  ~IDispatch() = default;
};

// Small helpers for clients.
Variant GetProperty(IDispatch& object, DispId id);
void PutProperty(IDispatch& object, DispId id, Variant value);
Variant CallMethod(IDispatch& object, DispId id, std::span<Variant> args = {});

}  // namespace platform::automation
