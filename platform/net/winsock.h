// The listener control `Winsock`: one TCP listening socket that accepts one
// connection at a time, on non-blocking sockets driven by the Qt event loop
// of the thread that owns it.
//
// Events are raised on that thread and never inside another event of the
// same control: while a handler runs (even when it lets messages run), the
// control holds its read notifications back; sending goes on meanwhile.
// Calls made in the wrong state, and Bind and Listen failures, throw
// WinsockError with a socket error number (10048 "Address already in use.").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/system/unique_fd.h"

class QSocketNotifier;

namespace platform::net {

enum WinsockState : std::int16_t {
  kStateClosed = 0,
  kStateOpen = 1,  // bound, not yet listening
  kStateListening = 2,
  kStateConnected = 7,
  kStateClosing = 8,  // the peer has closed its side
  kStateError = 9,
};

class WinsockError : public std::runtime_error {
 public:
  WinsockError(int number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

class WinsockEvents {
 public:
  virtual ~WinsockEvents() = default;
  // A client asks to connect while the control listens. Accept(requestId)
  // takes it; a request not accepted by the handler is refused.
  virtual void ConnectionRequest(std::int32_t requestId) = 0;
  // Bytes have arrived; GetData hands over all of them.
  virtual void DataArrival(std::int32_t bytesTotal) = 0;
  // A failure on the connection or the listener; the state is 9.
  virtual void Error(std::int16_t number, std::string& description, std::int32_t scode,
                     const std::string& source, const std::string& helpFile,
                     std::int32_t helpContext, bool& cancelDisplay) = 0;
  // The peer closed the connection; the state is 8 until Close.
  virtual void PeerClosed() = 0;
};

class Winsock {
 public:
  Winsock();
  ~Winsock();
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;

  void SetEventSink(WinsockEvents* sink) { sink_ = sink; }

  std::int32_t LocalPort() const { return localPort_; }
  void SetLocalPort(std::int32_t port);
  // The host's first IPv4 address that is not a loopback one, else 127.0.0.1.
  std::string LocalIP() const;
  std::string RemoteHostIP() const { return remoteHostIP_; }
  std::int16_t State() const { return state_; }
  std::int32_t BytesReceived() const { return static_cast<std::int32_t>(received_.size()); }

  // Binds to `localPort` (0 = LocalPort) on every local address.
  void Bind(std::int32_t localPort = 0);
  // Listens on the bound socket, binding to LocalPort first when needed.
  void Listen();
  void Accept(std::int32_t requestId);
  // Closes the listener or the connection; what was queued to send goes
  // first, as far as the system takes it at once.
  void Close();
  // Queued and sent in call order, without waiting.
  void SendData(const std::string& data);
  // Everything received so far, as one text of one character per byte.
  void GetData(std::string& data);

 private:
  // Raises one event with the read notifications held back; false when the
  // handler destroyed the control.
  template <typename Event>
  bool Raise(Event&& event);
  void OnListenerReadable();
  void OnConnectionReadable();
  void OnConnectionWritable();
  void Flush();
  void RaiseError(int error);
  void UpdateNotifiers();

  WinsockEvents* sink_ = nullptr;
  std::int32_t localPort_ = 0;
  std::int16_t state_ = kStateClosed;
  std::string remoteHostIP_;
  system::UniqueFd listener_;
  system::UniqueFd connection_;
  // Connections accepted from the backlog, waiting for Accept during their
  // ConnectionRequest; keyed by request id.
  std::map<std::int32_t, std::pair<system::UniqueFd, std::string>> pending_;
  std::string received_;
  std::string unsent_;
  std::int32_t lastRequestId_ = 0;
  int handlerDepth_ = 0;
  // Made once and pointed at each new descriptor, so that none is ever
  // deleted while it delivers its own activation.
  std::unique_ptr<QSocketNotifier> listenerNotifier_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  std::shared_ptr<bool> alive_;
};

}  // namespace platform::net
