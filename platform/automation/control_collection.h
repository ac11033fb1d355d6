// The controls a form adds at run time: created by identifier through the
// component registry under a name, initialised as new, found and removed by
// name (names compared without regard to case). Removing a control
// releases the form's reference; the registry must outlive the collection.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/component_registry.h"

namespace platform::automation {

class ControlCollection {
 public:
  explicit ControlCollection(ComponentRegistry& registry) : registry_(registry) {}
  ~ControlCollection();
  ControlCollection(const ControlCollection&) = delete;
  ControlCollection& operator=(const ControlCollection&) = delete;

  // Throws AutomationError: kInvalidArgument for a name already in use or
  // empty, or what the registry raises.
  Ref<IDispatch> Add(std::string_view progId, std::string_view name);
  // Throws AutomationError(kInvalidArgument) for a name not in use.
  void Remove(std::string_view name);
  // Null for a name not in use.
  Ref<IDispatch> Item(std::string_view name) const;
  std::size_t Count() const { return controls_.size(); }

 private:
  struct Entry {
    std::string name;
    Ref<IDispatch> control;
  };
  std::vector<Entry>::const_iterator FindName(std::string_view name) const;

  ComponentRegistry& registry_;
  std::vector<Entry> controls_;
};

}  // namespace platform::automation
