// The contract between the component registry and a component library
// loaded at run time. The library exports one C function named
// kComponentEntryName; the registry calls it once after loading, with its
// interface version and itself as host. A library that speaks the same
// version registers its classes explicitly and answers that version; it
// answers its own version, registering nothing, when they differ.
#pragma once

#include <string_view>

#include "platform/automation/unknown.h"

namespace platform::automation {

inline constexpr int kComponentApiVersion = 1;
inline constexpr const char* kComponentEntryName = "OrvantaComponentEntry";

// Returns a new object with one reference, or throws AutomationError.
using CreateInstanceFn = IUnknown* (*)(void* context);

struct ClassEntry {
  std::string_view classId;
  std::string_view progId;
  CreateInstanceFn create = nullptr;
  void* context = nullptr;
};

class ComponentHost {
 public:
  virtual void RegisterClass(const ClassEntry& entry) = 0;
  // Runs before the library is unloaded, after every class object of the
  // registry is gone: the library frees what its entry set up.
  virtual void AtUnload(void (*fn)(void* context), void* context) = 0;

 protected:
  ~ComponentHost() = default;
};

}  // namespace platform::automation

extern "C" {
using OrvantaComponentEntryFn = int (*)(int hostApiVersion,
                                        platform::automation::ComponentHost* host);
}
