// A container's property bag, the interface through which a control saves
// and loads its properties, and the container's change notification.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"

namespace platform::automation {

// Values compared with their defaults: a value equal to its default is not
// stored, and a key that is not stored reads as the default.
class PropertyBag {
 public:
  virtual ~PropertyBag() = default;
  virtual Variant Read(std::string_view key, const Variant& defaultValue) const = 0;
  virtual void Write(std::string_view key, const Variant& value, const Variant& defaultValue) = 0;
};

// Keeps its entries in memory, in the order they were first written; keys
// are compared without regard to case.
class MemoryPropertyBag final : public PropertyBag {
 public:
  Variant Read(std::string_view key, const Variant& defaultValue) const override;
  void Write(std::string_view key, const Variant& value, const Variant& defaultValue) override;
  // Entries that were written with a value other than their default.
  const std::vector<std::pair<std::string, Variant>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, Variant>> entries_;
};

class IPersistPropertyBag : public IUnknown {
 public:
  static constexpr InterfaceId kIid = "IPersistPropertyBag";

  // A new instance placed in a container, without saved properties.
  virtual void InitNew() = 0;
  virtual void Load(const PropertyBag& bag) = 0;
  virtual void Save(PropertyBag& bag) = 0;

 protected:
  ~IPersistPropertyBag() = default;
};

// The container's side: told after a property has changed, so that it can
// mark the control as modified.
class IPropertyNotifySink : public IUnknown {
 public:
  static constexpr InterfaceId kIid = "IPropertyNotifySink";
  virtual void OnChanged(DispId id) = 0;

 protected:
  ~IPropertyNotifySink() = default;
};

// The control's side: a null sink ends the notifications.
class IPropertyNotifySource : public IUnknown {
 public:
  static constexpr InterfaceId kIid = "IPropertyNotifySource";
  virtual void SetPropertyNotifySink(Ref<IPropertyNotifySink> sink) = 0;

 protected:
  ~IPropertyNotifySource() = default;
};

}  // namespace platform::automation
