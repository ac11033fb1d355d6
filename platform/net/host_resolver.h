// Turns a host name or dotted IPv4 address into an IPv4 address. Blocks
// while the system resolver works, as the mail control's connect expects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::net {

// The address in network byte order; nullopt when the name does not
// resolve to an IPv4 address. "255.255.255.255" is looked up as a name.
std::optional<std::uint32_t> ResolveHostV4(const std::string& name);

}  // namespace platform::net
