// A TCP client on the loopback network for tests of the program's own
// listeners, which run on the test's event loop: every wait lets `pump`
// run that loop, so the listener answers while the client waits.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// A loopback port nobody listens on right now.
int FreePort();

class LoopbackClient {
 public:
  using Pump = std::function<void()>;

  explicit LoopbackClient(Pump pump) : pump_(std::move(pump)) {}
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  // Connects from `from` (any 127.x.y.z) to 127.0.0.1:port; false when the
  // connection is refused.
  bool Connect(int port, const std::string& from = "127.0.0.1");
  void Send(const std::string& bytes);
  // Reads until `text` has arrived (true) or the time is up; what came is
  // kept in Received().
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Reads until the server closes the connection (true) or the time is up.
  bool WaitForClose(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Lets the event loop run a while and keeps what arrives meanwhile.
  void Settle(std::chrono::milliseconds span = std::chrono::milliseconds(100));
  const std::string& Received() const { return received_; }
  // The peer ended with a reset instead of an orderly close.
  bool ResetByPeer() const { return resetByPeer_; }
  std::string Take();
  void Close();
  // Ends the connection with a reset instead of an orderly close.
  void Reset();

 private:
  // One wait of at most 10 ms; false once the peer has closed.
  bool ReadSome();

  Pump pump_;
  int fd_ = -1;
  bool closedByPeer_ = false;
  bool resetByPeer_ = false;
  std::string received_;
};

}  // namespace testsupport
