/*
 * Implements the Winsock listener control on non-blocking sockets, with one QSocketNotifier for
 * the listener and two for the single connection. Accepted clients wait in pending_ until the
 * ConnectionRequest handler calls Accept, which moves one into connection_. OnConnectionReadable
 * collects data in received_ until GetData takes it, and SendData queues into unsent_, flushed at
 * once and again when writable. Every event goes through Raise, which counts running handlers so
 * that UpdateNotifiers keeps listener and read notifications off meanwhile. Raise also uses the
 * weak alive_ token to detect a handler that destroyed the control.
 */
#include "platform/net/winsock.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace platform::net {

namespace {

// The number of connections the system may queue before they are taken.
constexpr int kBacklog = 4;
// One activation reads at most this much, so a flooding peer cannot hold
// the event loop.
constexpr std::size_t kReadPerActivation = 64 * 1024;

struct ErrorText {
  int error;
  int number;
  const char* text;
};
// Maps errno to the control's error number and text. Several errno values share one number, such
// as EPIPE reported as a reset.
constexpr ErrorText kErrors[] = {
    {EACCES, 10013, "Permission Denied."},
    {EINVAL, 10022, "Invalid Argument."},
    {EMFILE, 10024, "Too many open files."},
    {ENFILE, 10024, "Too many open files."},
    {EADDRINUSE, 10048, "Address already in use."},
    {EADDRNOTAVAIL, 10049, "Can't assign requested address."},
    {ENETDOWN, 10050, "Network is down."},
    {ECONNABORTED, 10053, "Software caused connection abort."},
    {ECONNRESET, 10054, "Connection reset by peer."},
    {EPIPE, 10054, "Connection reset by peer."},
    {ENOBUFS, 10055, "No buffer space available."},
    {ENOMEM, 10055, "No buffer space available."},
    {ENOTCONN, 10057, "Socket is not connected."},
    {ETIMEDOUT, 10060, "Connection timed out."},
};

WinsockError ErrorFor(int error) {
  for (const ErrorText& e : kErrors)
    if (e.error == error) return WinsockError(e.number, e.text);
  // An unlisted value gives 10000 plus errno, with the system's text.
  return WinsockError(10000 + error, std::strerror(error));
}

WinsockError WrongState() { return WinsockError(10022, "Invalid Argument."); }

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  // Gives empty text if the conversion fails, since the buffer starts zeroed.
  return text;
}

void Arm(QSocketNotifier& notifier, int fd, bool on) {
  // Switching off needs no descriptor, and a closed one (-1) keeps the notifier off.
  if (!on || fd < 0) {
    notifier.setEnabled(false);
    return;
  }
  // A descriptor number may be reused by a new socket: point at it anew.
  if (!notifier.isEnabled()) {
    notifier.setSocket(fd);
    notifier.setEnabled(true);
  }
}

}  // namespace

// Notifiers start without a socket, and Arm attaches descriptors later. Passing each notifier as
// the connection context ties each lambda to its notifier's lifetime.
Winsock::Winsock()
    : listenerNotifier_(std::make_unique<QSocketNotifier>(QSocketNotifier::Read)),
      readNotifier_(std::make_unique<QSocketNotifier>(QSocketNotifier::Read)),
      writeNotifier_(std::make_unique<QSocketNotifier>(QSocketNotifier::Write)),
      alive_(std::make_shared<bool>(true)) {
  QObject::connect(listenerNotifier_.get(), &QSocketNotifier::activated, listenerNotifier_.get(),
                   [this] { OnListenerReadable(); });
  QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, readNotifier_.get(),
                   [this] { OnConnectionReadable(); });
  QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, writeNotifier_.get(),
                   [this] { OnConnectionWritable(); });
}

Winsock::~Winsock() {
  listenerNotifier_->setEnabled(false);
  readNotifier_->setEnabled(false);
  writeNotifier_->setEnabled(false);
}

void Winsock::SetLocalPort(std::int32_t port) {
  // Throws rather than clamps. 0 is allowed and lets Bind take a port the system picks.
  if (port < 0 || port > 65535) throw WinsockError(10022, "Invalid Argument.");
  localPort_ = port;
}

std::string Winsock::LocalIP() const {
  // Falls back to loopback when the list cannot be read or holds no interface that is up, IPv4 and
  // not loopback.
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  // Takes the first match in the order the system lists interfaces.
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) continue;
    found = AddressText(*reinterpret_cast<const sockaddr_in*>(entry->ifa_addr));
    break;
  }
  freeifaddrs(list);
  return found;
}

void Winsock::Bind(std::int32_t localPort) {
  if (state_ != kStateClosed) throw WrongState();
  // 0 keeps the stored LocalPort.
  if (localPort != 0) SetLocalPort(localPort);
  system::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.IsOpen()) throw ErrorFor(errno);
  // The port must be free again at once after a session, not after TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(localPort_));
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw ErrorFor(errno);
  socklen_t length = sizeof address;
  // Reads back the port the system chose when localPort_ was 0.
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
    localPort_ = ntohs(address.sin_port);
  listener_ = std::move(fd);
  // The state changes only after every step has succeeded, so a throw leaves the control closed.
  state_ = kStateOpen;
}

void Winsock::Listen() {
  // Bind throws on failure, so listen is only reached with a bound socket.
  if (state_ == kStateClosed) Bind();
  if (state_ != kStateOpen) throw WrongState();
  // On failure the listener is closed and the state returns to closed before the throw, so Listen
  // can be called again.
  if (::listen(listener_.Get(), kBacklog) != 0) {
    const WinsockError error = ErrorFor(errno);
    listener_.Close();
    state_ = kStateClosed;
    throw error;
  }
  state_ = kStateListening;
  UpdateNotifiers();
}

void Winsock::Accept(std::int32_t requestId) {
  // Requires the closed state, so a ConnectionRequest handler must Close the listener first. Close
  // leaves pending_ untouched, so the request is still waiting here.
  if (state_ != kStateClosed) throw WrongState();
  auto it = pending_.find(requestId);
  // An unknown id, or one already taken or refused.
  if (it == pending_.end()) throw WinsockError(10022, "Invalid Argument.");
  connection_ = std::move(it->second.first);
  remoteHostIP_ = it->second.second;
  pending_.erase(it);
  // Menus are small texts typed by a person: send them at once.
  const int on = 1;
  ::setsockopt(connection_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Buffers are reset so nothing from an earlier connection carries over.
  received_.clear();
  unsent_.clear();
  state_ = kStateConnected;
  UpdateNotifiers();
}

void Winsock::Close() {
  // Notifiers go off before the descriptors close, so none watches a number that may be reused.
  listenerNotifier_->setEnabled(false);
  readNotifier_->setEnabled(false);
  writeNotifier_->setEnabled(false);
  listener_.Close();
  if (connection_.IsOpen()) {
    // Sends only what the system takes without waiting. Whatever stays in unsent_ is then dropped.
    Flush();
    // Unread input would make the close a reset, and a reset can throw away
    // the last text the peer has not read yet.
    char discard[4096];
    while (::recv(connection_.Get(), discard, sizeof discard, MSG_DONTWAIT) > 0) {
    }
    ::shutdown(connection_.Get(), SHUT_WR);
    connection_.Close();
  }
  received_.clear();
  unsent_.clear();
  remoteHostIP_.clear();
  state_ = kStateClosed;
}

void Winsock::SendData(const std::string& data) {
  // The closing state still allows sending, since the peer closed only its side.
  if (state_ != kStateConnected && state_ != kStateClosing)
    throw WinsockError(10057, "Socket is not connected.");
  unsent_ += data;
  Flush();
  UpdateNotifiers();
}

void Winsock::GetData(std::string& data) {
  // Moves the buffer out. The clear makes sure it is empty afterwards, so BytesReceived gives 0.
  data = std::move(received_);
  received_.clear();
}

void Winsock::Flush() {
  // Loops until the queue is empty or the system takes no more, erasing only the bytes each send
  // took.
  while (!unsent_.empty() && connection_.IsOpen()) {
    const ssize_t sent =
        ::send(connection_.Get(), unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      unsent_.erase(0, static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      // A broken connection: its read notification reports the failure.
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) unsent_.clear();
      return;
    }
  }
}

template <typename Event>
bool Winsock::Raise(Event&& event) {
  // Without a sink, the event counts as delivered and the control lives on.
  if (!sink_) return true;
  std::weak_ptr<bool> alive = alive_;
  // Incremented before the handler, so UpdateNotifiers keeps listener and read notifications off
  // for its whole run, nested handlers included.
  ++handlerDepth_;
  UpdateNotifiers();
  struct Done {
    Winsock* self;
    std::weak_ptr<bool>& alive;
    // Runs even when the handler throws. It is skipped when the handler destroyed the control,
    // since self is then gone.
    ~Done() {
      if (alive.expired()) return;
      --self->handlerDepth_;
      self->UpdateNotifiers();
    }
  } done{this, alive};
  event(*sink_);
  // False tells the caller not to touch any member.
  return !alive.expired();
}

void Winsock::OnListenerReadable() {
  // Activations that arrive after a change of state are ignored.
  if (state_ != kStateListening) return;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  system::UniqueFd fd(::accept4(listener_.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!fd.IsOpen()) {
    // A client that gave up before it was taken is no failure of ours.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED ||
        errno == EPROTO)
      return;
    RaiseError(errno);
    return;
  }
  // Ids rise from 1 and are not reused within one control.
  const std::int32_t id = ++lastRequestId_;
  pending_.emplace(id, std::make_pair(std::move(fd), AddressText(peer)));
  // Returns at once if the control was destroyed. After an Accept the entry is already gone and
  // the erase below does nothing; otherwise it drops the refused connection.
  if (!Raise([id](WinsockEvents& sink) { sink.ConnectionRequest(id); })) return;
  // Not accepted: refused.
  pending_.erase(id);
}

void Winsock::OnConnectionReadable() {
  if (state_ != kStateConnected) return;
  bool peerClosed = false;
  int error = 0;
  std::size_t total = 0;
  char buffer[4096];
  // Reads at most 64 KiB per activation. The rest waits for a later activation once the read
  // notifier is armed again.
  while (total < kReadPerActivation) {
    const ssize_t got = ::recv(connection_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
      total += static_cast<std::size_t>(got);
    } else if (got == 0) {
      peerClosed = true;
      break;
    } else if (errno == EINTR) {
      continue;
    } else {
      if (errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
      break;
    }
  }
  // States are set before DataArrival, so its handler already sees closing or error.
  if (peerClosed) state_ = kStateClosing;
  if (error != 0) state_ = kStateError;
  if (total > 0) {
    // Reports the whole buffered total, not only this activation's bytes. Example: 100 unread plus
    // 50 new gives 150.
    const auto count = static_cast<std::int32_t>(received_.size());
    if (!Raise([count](WinsockEvents& sink) { sink.DataArrival(count); })) return;
  }
  // The handler may have closed or replaced the connection.
  if (peerClosed && state_ == kStateClosing) {
    // Read notifications stop now that the state is no longer connected.
    UpdateNotifiers();
    Raise([](WinsockEvents& sink) { sink.PeerClosed(); });
  } else if (error != 0 && state_ == kStateError) {
    RaiseError(error);
  }
}

void Winsock::OnConnectionWritable() {
  // Write readiness only flushes, and UpdateNotifiers turns the write notifier off once unsent_ is
  // empty.
  Flush();
  UpdateNotifiers();
}

void Winsock::RaiseError(int error) {
  // State and notifiers change before the event, so the handler sees state 9 and no further reads
  // arrive.
  state_ = kStateError;
  UpdateNotifiers();
  const WinsockError raised = ErrorFor(error);
  // Copied because the handler gets it by non-const reference.
  std::string description = raised.what();
  Raise([&](WinsockEvents& sink) {
    bool cancelDisplay = false;
    sink.Error(static_cast<std::int16_t>(raised.Number()), description, 0, "", "", 0,
               cancelDisplay);
  });
}

void Winsock::UpdateNotifiers() {
  const bool idle = handlerDepth_ == 0;
  // Listener and reads wait while any handler runs, but writing goes on, so a handler's SendData
  // still goes out.
  Arm(*listenerNotifier_, listener_.Get(), idle && state_ == kStateListening);
  Arm(*readNotifier_, connection_.Get(), idle && state_ == kStateConnected);
  Arm(*writeNotifier_, connection_.Get(), !unsent_.empty());
}

}  // namespace platform::net
