// A non-blocking IPv4 TCP client socket whose read, write, connect and close
// notifications are posted to a message window: the message's first
// parameter is the socket's handle, the second holds the event in its low
// 16 bits and the socket error number (socket_errors.h) in its high 16 bits.
// Calls return 0 or a socket error number. UI thread only; notifications
// need the Qt event loop.
//
// As with the classic asynchronous sockets: connect always completes by
// notification; read is announced again only after Receive; write is
// announced once after connect and again only after a Send that would
// block; close is announced when the peer ends the connection. A
// notification still queued when the socket is closed is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/system/unique_fd.h"
#include "platform/window/window_proc.h"

class QSocketNotifier;

namespace platform::net {

inline constexpr std::uint16_t kEventRead = 1;
inline constexpr std::uint16_t kEventWrite = 2;
inline constexpr std::uint16_t kEventConnect = 16;
inline constexpr std::uint16_t kEventClose = 32;
inline constexpr std::uint16_t kAllEvents = kEventRead | kEventWrite | kEventConnect | kEventClose;

// Event and error as they travel in the second message parameter.
inline std::intptr_t MakeSelectParam(std::uint16_t event, int error) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(error) << 16) | event);
}
inline std::uint16_t SelectEvent(std::intptr_t param) { return param & 0xFFFF; }
inline int SelectError(std::intptr_t param) { return (param >> 16) & 0xFFFF; }

class AsyncSocket {
 public:
  AsyncSocket();
  ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  int Create();
  bool IsOpen() const { return fd_.IsOpen(); }
  // The value notifications carry as their first parameter.
  std::uintptr_t Handle() const { return static_cast<std::uintptr_t>(fd_.Get()); }

  // Notifications of the events in the mask go to hwnd as message msg.
  int Select(window::Handle hwnd, std::uint32_t msg, std::uint16_t events);
  // Linger on with 0 seconds: closing resets the connection at once.
  int SetHardClose();
  // The send buffer size the system reports, or -1.
  int SendBufferSize() const;
  // address in network byte order. kErrorWouldBlock means "in progress":
  // the outcome arrives as the connect notification.
  int Connect(std::uint32_t address, std::uint16_t port);

  // Bytes taken, or -1 with the error number in *error.
  std::ptrdiff_t Send(const char* data, std::size_t size, int* error);
  std::ptrdiff_t Receive(char* buffer, std::size_t size, int* error);
  // Sleeps at most timeoutMs, less when the socket can take data sooner.
  void WaitWritable(int timeoutMs) const;
  void Close();

 private:
  void Post(std::uint16_t event, int error);
  void OnReadable();
  void OnWritable();

  system::UniqueFd fd_;
  window::Handle hwnd_ = 0;
  std::uint32_t msg_ = 0;
  std::uint16_t events_ = 0;
  bool connecting_ = false;
  bool connected_ = false;
  // Queued notifications hold it weakly and are dropped once it is gone.
  std::shared_ptr<int> alive_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
};

}  // namespace platform::net
