/*
 * Runs a TCP client socket on loopback for tests whose listener shares the test's thread. Every
 * wait goes through ReadSome, which first calls the pump so the listener can run. It then polls
 * the socket for 10 ms and appends what arrives to received_. WaitFor, WaitForClose and Settle
 * loop over it against a deadline. Close resets the peer flags, so each Connect starts fresh.
 */
#include "tests/support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

namespace {
using Clock = std::chrono::steady_clock;
}

LoopbackClient::~LoopbackClient() { Close(); }

bool LoopbackClient::Connect(int port, const std::string& from) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // Binding the chosen source address lets a test appear to the listener as a different 127.x.y.z
  // peer.
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    throw std::runtime_error("bind to " + from);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  // On loopback the kernel completes the handshake from the backlog: no
  // event loop is needed for the connect itself.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    Close();
    return false;
  }
  return true;
}

void LoopbackClient::Send(const std::string& bytes) {
  if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("send");
}

bool LoopbackClient::ReadSome() {
  pump_();
  if (fd_ < 0 || closedByPeer_) return false;
  pollfd p{fd_, POLLIN, 0};
  // A poll timeout is no news rather than an end, so the caller keeps waiting.
  if (::poll(&p, 1, 10) <= 0) return true;
  char buffer[4096];
  const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (got > 0) {
    received_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && errno == ECONNRESET) resetByPeer_ = true;
  // Zero bytes is an orderly close; any error other than EAGAIN or EINTR, a reset included, ends
  // the connection too.
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) closedByPeer_ = true;
  return !closedByPeer_;
}

bool LoopbackClient::WaitFor(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (received_.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    // Text that arrived in the same read that saw the close still counts.
    if (!ReadSome() && received_.find(text) == std::string::npos) return false;
  }
  return true;
}

bool LoopbackClient::WaitForClose(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() <= end)
    if (!ReadSome()) return true;
  return false;
}

void LoopbackClient::Settle(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() <= end && ReadSome()) {
  }
}

std::string LoopbackClient::Take() {
  std::string taken = std::move(received_);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  received_.clear();
  return taken;
}

void LoopbackClient::Reset() {
  // A zero linger time makes close send a reset instead of an orderly end.
  const linger abort{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

void LoopbackClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  closedByPeer_ = false;
  resetByPeer_ = false;
}

}  // namespace testsupport
