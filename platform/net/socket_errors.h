// Socket error numbers as the mail control reports them (10000 plus the
// classic BSD number, 11001-11004 for the resolver) and their texts.
#pragma once

#include <string_view>

namespace platform::net {

inline constexpr int kErrorWouldBlock = 10035;
inline constexpr int kErrorInProgress = 10036;
inline constexpr int kErrorNotSocket = 10038;
inline constexpr int kErrorNetworkUnreachable = 10051;
inline constexpr int kErrorConnectionReset = 10054;
inline constexpr int kErrorNotConnected = 10057;
inline constexpr int kErrorTimedOut = 10060;
inline constexpr int kErrorConnectionRefused = 10061;
inline constexpr int kErrorHostUnreachable = 10065;
inline constexpr int kErrorHostNotFound = 11001;

// The number for a POSIX errno value; one without a number of its own
// gives 10022, "Invalid Argument.".
int SocketErrorFromErrno(int errnoValue);

// The text of a socket error number; "Unexpected Error." for a number
// without one.
std::string_view SocketErrorText(int number);

}  // namespace platform::net
