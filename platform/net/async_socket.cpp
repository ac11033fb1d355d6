/*
 * Implements AsyncSocket on a non-blocking POSIX socket, with two QSocketNotifiers turning
 * readiness into posted window messages. Create opens the socket and a fresh liveness token, and
 * Select records the window, message and mask and builds the notifiers. Connect, Send and Receive
 * re-enable the notifier for the event they expect next. OnWritable finishes a pending connect and
 * announces connect and write, and OnReadable peeks one byte to tell data from end of connection.
 * Post queues each message through the Qt event loop and drops it if the token has been released
 * since.
 */
#include "platform/net/async_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>

#include "platform/net/socket_errors.h"
#include "platform/window/message_window.h"

namespace platform::net {

namespace {

// Converts the current errno into a socket error number.
int LastError() { return SocketErrorFromErrno(errno); }

// Outcomes of a non-blocking connect that the classic sockets report
// later, by notification, rather than from the call.
bool CompletesByNotification(int errnoValue) {
  // Refused, timed out or unreachable are reported the way a later failure would be, and
  // EINPROGRESS is the normal pending case.
  return errnoValue == EINPROGRESS || errnoValue == ECONNREFUSED || errnoValue == ETIMEDOUT ||
         errnoValue == ENETUNREACH || errnoValue == EHOSTUNREACH;
}

}  // namespace

AsyncSocket::AsyncSocket() = default;

AsyncSocket::~AsyncSocket() { Close(); }

int AsyncSocket::Create() {
  // Closing first drops any old descriptor, notifiers and token, so notifications still queued for
  // a previous socket expire.
  Close();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return LastError();
  fd_ = system::UniqueFd(fd);
  // A new token for each socket, held weakly by every queued notification.
  alive_ = std::make_shared<int>(0);
  return 0;
}

int AsyncSocket::Select(window::Handle hwnd, std::uint32_t msg, std::uint16_t events) {
  if (!IsOpen()) return kErrorNotSocket;
  // 10022 is the invalid-argument number, returned for a window that does not exist.
  if (!window::IsWindow(hwnd)) return 10022;
  hwnd_ = hwnd;
  msg_ = msg;
  events_ = events;
  // Each Select replaces both notifiers, so only the latest window, message and mask receive
  // events.
  readNotifier_ = std::make_unique<QSocketNotifier>(fd_.Get(), QSocketNotifier::Read);
  writeNotifier_ = std::make_unique<QSocketNotifier>(fd_.Get(), QSocketNotifier::Write);
  QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { OnWritable(); });
  // Reads are watched once connected; writes while connecting or blocked.
  readNotifier_->setEnabled(connected_);
  writeNotifier_->setEnabled(connecting_);
  return 0;
}

int AsyncSocket::SetHardClose() {
  if (!IsOpen()) return kErrorNotSocket;
  const linger hard{1, 0};
  if (::setsockopt(fd_.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard) != 0) return LastError();
  linger back{};
  socklen_t size = sizeof back;
  if (::getsockopt(fd_.Get(), SOL_SOCKET, SO_LINGER, &back, &size) != 0) return LastError();
  return 0;
}

int AsyncSocket::SendBufferSize() const {
  int size = 0;
  socklen_t length = sizeof size;
  if (!IsOpen() || ::getsockopt(fd_.Get(), SOL_SOCKET, SO_SNDBUF, &size, &length) != 0) return -1;
  return size;
}

int AsyncSocket::Connect(std::uint32_t address, std::uint16_t port) {
  if (!IsOpen()) return kErrorNotSocket;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  // The port is converted to network order here, while the address already arrives in it.
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = address;
  if (::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
    // Done at once (loopback): still announced by notification.
    connecting_ = true;
    if (writeNotifier_) writeNotifier_->setEnabled(true);
    // Reported as in progress so callers handle both paths alike. OnWritable then posts the
    // connect and write events.
    return kErrorWouldBlock;
  }
  const int err = errno;
  // Other errors return at once, with no notification.
  if (!CompletesByNotification(err)) return SocketErrorFromErrno(err);
  connecting_ = true;
  if (err != EINPROGRESS) {
    // Failed at once: report it the way a failure found later would be.
    connecting_ = false;
    // Posted through the event loop, so the failure arrives only after Connect has returned.
    Post(kEventConnect, SocketErrorFromErrno(err));
    return kErrorWouldBlock;
  }
  if (writeNotifier_) writeNotifier_->setEnabled(true);
  return kErrorWouldBlock;
}

std::ptrdiff_t AsyncSocket::Send(const char* data, std::size_t size, int* error) {
  if (!IsOpen()) {
    *error = kErrorNotSocket;
    return -1;
  }
  const ssize_t sent = ::send(fd_.Get(), data, size, MSG_NOSIGNAL);
  if (sent >= 0) return sent;
  *error = LastError();
  // Only a send that would block re-arms writing, so the write event comes once when room frees
  // up.
  if (*error == kErrorWouldBlock && writeNotifier_) writeNotifier_->setEnabled(true);
  return -1;
}

std::ptrdiff_t AsyncSocket::Receive(char* buffer, std::size_t size, int* error) {
  if (!IsOpen()) {
    *error = kErrorNotSocket;
    return -1;
  }
  const ssize_t got = ::recv(fd_.Get(), buffer, size, 0);
  // Reading re-arms the read notification.
  if (readNotifier_ && connected_) readNotifier_->setEnabled(true);
  if (got >= 0) return got;
  *error = LastError();
  return -1;
}

void AsyncSocket::WaitWritable(int timeoutMs) const {
  pollfd entry{fd_.Get(), POLLOUT, 0};
  ::poll(&entry, IsOpen() ? 1 : 0, timeoutMs);
}

void AsyncSocket::Close() {
  // Notifiers go before the descriptor, and releasing alive_ makes every queued notification drop
  // itself.
  readNotifier_.reset();
  writeNotifier_.reset();
  alive_.reset();
  fd_.Close();
  connecting_ = false;
  connected_ = false;
}

void AsyncSocket::Post(std::uint16_t event, int error) {
  // Events outside the Select mask, or with no window yet, are dropped.
  if ((events_ & event) == 0 || hwnd_ == 0) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // Everything is captured by value because the lambda may run after this object is gone. It
  // touches only copies and the weak token.
  std::weak_ptr<int> alive = alive_;
  const window::Handle hwnd = hwnd_;
  const std::uint32_t msg = msg_;
  const std::uintptr_t handle = Handle();
  // Example: a refused connect (10061) travels as (10061 << 16) | 16.
  const std::intptr_t param = MakeSelectParam(event, error);
  QMetaObject::invokeMethod(
      app,
      [alive, hwnd, msg, handle, param] {
        if (!alive.expired()) window::SendMessage(hwnd, msg, handle, param);
      },
      Qt::QueuedConnection);
}

void AsyncSocket::OnWritable() {
  // Write readiness is one-shot: it stays off until Connect or a blocked Send re-arms it.
  writeNotifier_->setEnabled(false);
  if (connecting_) {
    connecting_ = false;
    int soError = 0;
    socklen_t length = sizeof soError;
    ::getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &soError, &length);
    // A failed connect leaves connected_ false, so no read notifications follow and no write event
    // is posted.
    if (soError != 0) {
      Post(kEventConnect, SocketErrorFromErrno(soError));
      return;
    }
    connected_ = true;
    readNotifier_->setEnabled(true);
    Post(kEventConnect, 0);
  }
  Post(kEventWrite, 0);
}

void AsyncSocket::OnReadable() {
  char probe = 0;
  const ssize_t got = ::recv(fd_.Get(), &probe, 1, MSG_PEEK);
  // A transient result: keep watching and try again at the next activation.
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  // Quiet until the owner reads (data) or for good (end of connection).
  readNotifier_->setEnabled(false);
  // One peeked byte means data, zero bytes mean an orderly end, and an error means the connection
  // broke.
  if (got > 0) {
    Post(kEventRead, 0);
  } else if (got == 0) {
    Post(kEventClose, 0);
  } else {
    Post(kEventClose, LastError());
  }
}

}  // namespace platform::net
