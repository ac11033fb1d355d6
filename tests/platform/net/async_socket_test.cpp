// Client sockets with notifications to a message window, against real
// sockets on 127.0.0.1.
#include "platform/net/async_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/net/host_resolver.h"
#include "platform/net/socket_errors.h"
#include "platform/window/message_window.h"

namespace platform::net {
namespace {

// The message number handed to Select. Receiver records messages with this number and ignores all
// others.
constexpr std::uint32_t kNotify = 1025;

// One notification, decoded from the message's l parameter. The defaulted == lets the tests
// compare whole recorded vectors.
struct Notification {
  std::uint16_t event;
  int error;
  friend bool operator==(const Notification&, const Notification&) = default;
};

// A message window that writes the notifications down.
struct Receiver {
  std::vector<Notification> seen;
  // Splits l into event and error with SelectEvent and SelectError, in the order the messages
  // arrive.
  std::intptr_t Proc(window::Handle, std::uint32_t msg, std::uintptr_t, std::intptr_t l) {
    if (msg == kNotify) seen.push_back({SelectEvent(l), SelectError(l)});
    return 0;
  }
  // Built from the member Proc bound to this. seen is declared first, so it already exists when
  // the window is constructed.
  window::MessageWindow window{window::MakeWindowProc<&Receiver::Proc>(this)};

  // Pumps Qt events in slices of up to 10 ms for at most 5 s. It returns true once any recorded
  // notification has the event, including one seen earlier, so order must be checked separately
  // through seen.
  bool WaitFor(std::uint16_t event) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      for (const Notification& n : seen) {
        if (n.event == event) return true;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

// A TCP listener bound to loopback port 0, so the kernel picks a free port. getsockname reads that
// port back into port, and the destructor releases it.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(fd, 4);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
};

// Network byte order, the form ResolveHostV4 returns and Connect takes.
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST(SocketErrorsTest, NumbersAndTexts) {
  // errno values and the numbers expected for them. The unknown 12345 maps to 10022.
  const std::pair<int, int> numbers[] = {
      {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},   {ECONNRESET, 10054}, {ENETUNREACH, 10051},
      {EHOSTUNREACH, 10065}, {EWOULDBLOCK, 10035}, {EPIPE, 10058},      {12345, 10022},
  };
  for (const auto& [err, number] : numbers) EXPECT_EQ(SocketErrorFromErrno(err), number) << err;
  // Number 0 and the unknown 12345 both give the generic text.
  const std::pair<int, std::string_view> texts[] = {
      {10061, "Connection refused."}, {10060, "Connection timed out."},
      {11001, "Host not found."},     {10065, "No route to host."},
      {0, "Unexpected Error."},       {12345, "Unexpected Error."},
      {10101, "Disconnect."},
  };
  for (const auto& [number, text] : texts) EXPECT_EQ(SocketErrorText(number), text) << number;
}

TEST(HostResolverTest, DottedAddressesAndNames) {
  EXPECT_EQ(ResolveHostV4("127.0.0.1"), kLoopback);
  EXPECT_EQ(ResolveHostV4("localhost"), kLoopback);
  // The reserved .invalid domain never resolves. It yields std::nullopt just as the empty name
  // does.
  EXPECT_EQ(ResolveHostV4("no-such-host.invalid"), std::nullopt);
  EXPECT_EQ(ResolveHostV4(""), std::nullopt);
}

TEST(AsyncSocketTest, ConnectThenWriteThenReadThenClose) {
  Listener listener;
  Receiver receiver;
  AsyncSocket socket;
  ASSERT_EQ(socket.Create(), 0);
  ASSERT_EQ(socket.Select(receiver.window.Hwnd(), kNotify, kAllEvents), 0);
  EXPECT_EQ(socket.SetHardClose(), 0);
  EXPECT_GT(socket.SendBufferSize(), 0);
  // The connect does not complete inside the call. The result comes later as notifications.
  EXPECT_EQ(socket.Connect(kLoopback, listener.port), kErrorWouldBlock);
  ASSERT_TRUE(receiver.WaitFor(kEventWrite));
  // Exactly two notifications before any data, connect before write, both without an error.
  EXPECT_EQ(receiver.seen, (std::vector<Notification>{{kEventConnect, 0}, {kEventWrite, 0}}));

  const int peer = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  int error = 0;
  EXPECT_EQ(socket.Send("hello", 5, &error), 5);
  char buffer[16] = {};
  EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 5);
  ::send(peer, "220 hi\r\n", 8, 0);
  ASSERT_TRUE(receiver.WaitFor(kEventRead));
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer, &error), 8);
  // Once the 8 bytes are drained, a further Receive returns -1 with the would-block number in
  // error.
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer, &error), -1);
  EXPECT_EQ(error, kErrorWouldBlock);
  ::close(peer);
  ASSERT_TRUE(receiver.WaitFor(kEventClose));
  // An orderly close by the peer arrives as a close event with error 0.
  EXPECT_EQ(receiver.seen.back(), (Notification{kEventClose, 0}));
}

TEST(AsyncSocketTest, ARefusedConnectArrivesAsANotification) {
  std::uint16_t port = 0;
  {
    // The listener closes at the end of this scope, so nothing listens on port any more.
    Listener gone;
    port = gone.port;
  }
  Receiver receiver;
  AsyncSocket socket;
  ASSERT_EQ(socket.Create(), 0);
  ASSERT_EQ(socket.Select(receiver.window.Hwnd(), kNotify, kAllEvents), 0);
  EXPECT_EQ(socket.Connect(kLoopback, port), kErrorWouldBlock);
  ASSERT_TRUE(receiver.WaitFor(kEventConnect));
  // The refusal is the only notification, carried as the connect event's error.
  EXPECT_EQ(receiver.seen, (std::vector<Notification>{{kEventConnect, kErrorConnectionRefused}}));
}

// Closing the socket while its connect result is still unannounced must drop that notification.
TEST(AsyncSocketTest, NotificationsOfAClosedSocketAreDropped) {
  Listener listener;
  Receiver receiver;
  AsyncSocket socket;
  ASSERT_EQ(socket.Create(), 0);
  ASSERT_EQ(socket.Select(receiver.window.Hwnd(), kNotify, kAllEvents), 0);
  socket.Connect(kLoopback, listener.port);
  // The connect completes in the kernel; closing before the loop runs
  // leaves nothing to announce.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  socket.Close();
  // Twenty rounds of the event loop give any queued message the chance to arrive before checking
  // that none did.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(receiver.seen.empty());
}

}  // namespace
}  // namespace platform::net
