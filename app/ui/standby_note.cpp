/*
 * Turns the current power scheme's standby timeout into the dialog's note: the scheme name leads
 * to its policy record, whose bytes from offset 28 give the timeout in seconds.
 */
#include "app/ui/standby_note.h"

#include "app/engine/text_format.h"
#include "platform/registry/read_reg_value.h"

namespace orvantix {

namespace {

constexpr const char* kSchemeKey = "Control Panel\\PowerCfg";
constexpr const char* kPoliciesKey = "Control Panel\\PowerCfg\\PowerPolicies\\";
constexpr std::size_t kTimeoutOffset = 28;

std::uint8_t Byte(const std::string& record, std::size_t offset) {
  return static_cast<std::uint8_t>(record[offset]);
}

}  // namespace

StandbyNote StandbyNoteFor(std::uint32_t timeoutSeconds) {
  constexpr const char* kWarning = "WARNING: Windows standby mode is activated after";
  // Zero disables the box; any other timeout enables it.
  if (timeoutSeconds == 0) return {"You have already disabled the Windows standby mode.", false};
  // E.g. 5400 s gives 1.5 hour(s) and 600 s gives 10 minute(s); 3599 s stays in minutes.
  if (timeoutSeconds >= 3600)
    return {kWarning + DoubleNumberText(timeoutSeconds / 3600.0) + " hour(s).", true};
  return {kWarning + DoubleNumberText(timeoutSeconds / 60.0) + " minute(s).", true};
}

StandbyNote ReadStandbyNote(const platform::registry::RegistryView& registry) {
  using platform::registry::kHkeyCurrentUser;
  using platform::registry::ReadRegValue;
  const StandbyNote unreadable{kStandbyUnreadable, false};

  const std::string scheme =
      ReadRegValue(registry, kHkeyCurrentUser, kSchemeKey, "CurrentPowerPolicy").value_or("");
  if (scheme.empty()) return unreadable;
  const std::string record =
      ReadRegValue(registry, kHkeyCurrentUser, kPoliciesKey + scheme, "Policies").value_or("");
  // Bytes 28 and 29 must both exist; a shorter or empty record counts as unreadable.
  if (record.size() < kTimeoutOffset + 2) return unreadable;

  // Little-endian: bytes 16 and 14 give 16 + 256 × 14 = 3600 seconds.
  std::uint32_t timeout = Byte(record, kTimeoutOffset) + 256u * Byte(record, kTimeoutOffset + 1);
  // The two high bytes of the 32-bit timeout, where the record has them, so
  // that 18 hours and more read right.
  if (record.size() >= kTimeoutOffset + 4) {
    timeout |= static_cast<std::uint32_t>(Byte(record, kTimeoutOffset + 2)) << 16;
    timeout |= static_cast<std::uint32_t>(Byte(record, kTimeoutOffset + 3)) << 24;
  }
  return StandbyNoteFor(timeout);
}

}  // namespace orvantix
