// What the library shares among its instances while it is loaded: the
// instance count and the hook table. Created by the library's entry,
// ended when the registry unloads the library.
#pragma once

#include <cstdint>

#include "tarnix/hook_table.h"

namespace tarnix {

inline constexpr int kMaxInstances = 256;

struct TarnixModule {
  std::int16_t instanceCount = 0;
  HookTable hookTable;
};

}  // namespace tarnix
