/*
 * Returns a dotted IPv4 literal directly. Any other name goes to getaddrinfo restricted to IPv4,
 * and the first result is taken.
 */
#include "platform/net/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <memory>

namespace platform::net {

std::optional<std::uint32_t> ResolveHostV4(const std::string& name) {
  in_addr address{};
  // INADDR_NONE is the all-ones address, so that literal falls through to a name lookup.
  if (::inet_aton(name.c_str(), &address) != 0 && address.s_addr != INADDR_NONE) {
    return address.s_addr;
  }
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

}  // namespace platform::net
