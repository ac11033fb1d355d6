// Reference-counted interfaces: the base every component interface derives
// from, and the smart pointer that holds one reference.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace platform::automation {

// Interface ids are texts, so that asking for an interface works the same on
// both sides of a library loaded at run time (no RTTI across the boundary).
using InterfaceId = std::string_view;

class IUnknown {
 public:
  static constexpr InterfaceId kIid = "IUnknown";

  virtual std::uint32_t AddRef() = 0;
  // Ends the object when the last reference goes.
  virtual std::uint32_t Release() = 0;
  // The interface with that id with one reference added, or null.
  virtual void* QueryInterface(InterfaceId iid) = 0;

 protected:
  ~IUnknown() = default;
};

// Holds one reference; copies add one, destruction releases it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  // Takes over a reference the caller already holds.
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static Ref Share(T* p) {
    if (p != nullptr) p->AddRef();
    return Adopt(p);
  }
  Ref(const Ref& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_ != nullptr) p_->Release();
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() { Ref().Swap(*this); }
  void Swap(Ref& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

// Asks an object for another of its interfaces; null when it has none.
template <class To, class From>
Ref<To> QueryInterface(const Ref<From>& from) {
  if (!from) return nullptr;
  return Ref<To>::Adopt(static_cast<To*>(from->QueryInterface(To::kIid)));
}

}  // namespace platform::automation
