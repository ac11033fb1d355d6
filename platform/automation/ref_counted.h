// Implements the reference count and QueryInterface of an object with one
// interface (and IUnknown); objects with several write their own.
#pragma once

#include <cstdint>

#include "platform/automation/unknown.h"

namespace platform::automation {

template <class Interface>
class RefCounted : public Interface {
 public:
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }
  void* QueryInterface(InterfaceId iid) override {
    if (iid != Interface::kIid && iid != IUnknown::kIid) return nullptr;
    AddRef();
    return static_cast<Interface*>(this);
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  std::uint32_t count_ = 1;  // the creator's reference
};

}  // namespace platform::automation
