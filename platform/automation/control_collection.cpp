/*
 * Keeps a form's named controls in the order they were added. Add checks the name, creates the
 * control through the registry and initialises it as new when it supports property-bag
 * persistence. Remove and Item find entries by name without regard to case.
 */
#include "platform/automation/control_collection.h"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "platform/automation/automation_error.h"
#include "platform/automation/property_bag.h"

namespace platform::automation {

namespace {

constexpr const char* kSource = "Controls";

}  // namespace

ControlCollection::~ControlCollection() {
  // Last added first, as a form unloads its controls.
  while (!controls_.empty()) controls_.pop_back();
}

std::vector<ControlCollection::Entry>::const_iterator ControlCollection::FindName(
    std::string_view name) const {
  // Lengths are compared first because strncasecmp stops after the given count: "Cam" and "camera"
  // would otherwise match on three characters.
  return std::find_if(controls_.begin(), controls_.end(), [name](const Entry& e) {
    return e.name.size() == name.size() &&
           ::strncasecmp(e.name.data(), name.data(), name.size()) == 0;
  });
}

Ref<IDispatch> ControlCollection::Add(std::string_view progId, std::string_view name) {
  if (name.empty()) throw AutomationError(kInvalidArgument, kSource, "A control needs a name");
  if (FindName(name) != controls_.end()) {
    throw AutomationError(kInvalidArgument, kSource,
                          "A control named " + std::string(name) + " already exists");
  }
  // The name is checked before creation, so a duplicate never loads a library or makes an object.
  Ref<IDispatch> control = registry_.CreateObject(progId);
  if (auto persist = QueryInterface<IPersistPropertyBag>(control)) persist->InitNew();
  controls_.push_back({std::string(name), control});
  return control;
}

void ControlCollection::Remove(std::string_view name) {
  auto it = FindName(name);
  if (it == controls_.end()) {
    throw AutomationError(kInvalidArgument, kSource, "No control named " + std::string(name));
  }
  // Out of the list first: the control's end may run code that looks here.
  Ref<IDispatch> control = std::move(controls_[it - controls_.begin()].control);
  // The local keeps the reference alive past the erase, and the control is released when the
  // function returns.
  controls_.erase(it);
}

Ref<IDispatch> ControlCollection::Item(std::string_view name) const {
  auto it = FindName(name);
  return it == controls_.end() ? nullptr : it->control;
}

}  // namespace platform::automation
