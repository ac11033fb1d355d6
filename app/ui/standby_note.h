// The configuration dialog's warning about the host's standby timeout, read
// from the power-policy keys of the registry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/registry_view.h"

namespace orvantix {

struct StandbyNote {
  std::string text;    // Label9
  bool check2Enabled;  // whether the refuse-suspend box may be changed
};

inline constexpr const char* kStandbyUnreadable = "Cannot read Power Management settings.";

// The note for a timeout in seconds (0 = standby disabled).
StandbyNote StandbyNoteFor(std::uint32_t timeoutSeconds);
// The note as the registry tells it; kStandbyUnreadable with the box
// disabled when the policy cannot be read.
StandbyNote ReadStandbyNote(const platform::registry::RegistryView& registry);

}  // namespace orvantix
