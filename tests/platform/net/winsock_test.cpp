// The listener control over real TCP on 127.0.0.1, driven by the test's
// event loop.
#include "platform/net/winsock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/loopback_client.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;
using testsupport::LoopbackClient;

// One round of the Qt event loop. It is handed to LoopbackClient so that the client's waits also
// drive the control under test.
void Pump() { QCoreApplication::processEvents(); }

// done is checked before each pump, so an already-true condition returns at once. It returns false
// once 5 s have passed.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
  }
  return true;
}

// Records every event; by default a request closes the listener and is
// accepted, as the console does.
struct Recorder : WinsockEvents {
  // Registers itself as the event sink. The destructor unregisters it, because the fixture's
  // Winsock is declared first and outlives the recorder.
  explicit Recorder(Winsock& w) : winsock(w) { winsock.SetEventSink(this); }
  ~Recorder() override { winsock.SetEventSink(nullptr); }

  // When acceptRequests is false the request is left unanswered; the test expects the client to be
  // closed and the listener to keep listening. Otherwise the listener is closed first and the
  // request accepted on the same control.
  void ConnectionRequest(std::int32_t requestId) override {
    events.push_back("request");
    if (!acceptRequests) return;
    if (winsock.State() != kStateClosed) winsock.Close();
    winsock.Accept(requestId);
  }
  // depth counts how deeply DataArrival calls are nested, and maxDepth keeps the largest value.
  // The text is taken with GetData before onData runs.
  void DataArrival(std::int32_t bytesTotal) override {
    events.push_back("data " + std::to_string(bytesTotal));
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    std::string text;
    winsock.GetData(text);
    received += text;
    if (onData) onData();
    --depth;
  }
  // Records only the number and the description; the other parameters are not used here.
  void Error(std::int16_t number, std::string& description, std::int32_t, const std::string&,
             const std::string&, std::int32_t, bool&) override {
    events.push_back("error " + std::to_string(number) + " " + description);
  }
  void PeerClosed() override { events.push_back("peer closed"); }

  Winsock& winsock;
  bool acceptRequests = true;
  std::function<void()> onData;
  std::vector<std::string> events;
  std::string received;
  int depth = 0;
  int maxDepth = 0;
};

class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binding port 0 picks a free port, and LocalPort reads back the one actually bound.
    winsock.Bind(0);  // any free port
    winsock.Listen();
    port = winsock.LocalPort();
  }
  // A connection counts as accepted once the state reaches kStateConnected.
  bool Accepted() {
    return PumpUntil([this] { return winsock.State() == kStateConnected; });
  }

  Winsock winsock;
  Recorder recorder{winsock};
  // Declared after winsock and recorder, since recorder holds a reference to winsock.
  LoopbackClient client{&Pump};
  int port = 0;
};

TEST_F(WinsockTest, AcceptsOneClientAndTalksBothWaysInOrder) {
  EXPECT_GT(port, 0);
  EXPECT_EQ(winsock.State(), kStateListening);
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(winsock.RemoteHostIP(), "127.0.0.1");

  client.Send("abc");
  ASSERT_TRUE(PumpUntil([this] { return recorder.received == "abc"; }));
  // Three separate SendData calls must reach the client in order as one contiguous text.
  for (const char* piece : {"one ", "two ", "three"}) winsock.SendData(piece);
  EXPECT_TRUE(client.WaitFor("one two three"));
  EXPECT_EQ(client.Received(), "one two three");
  EXPECT_EQ(recorder.events.front(), "request");
  // The first event is the request, and the last reports the 3 bytes of "abc".
  EXPECT_EQ(recorder.events.back(), "data 3");
}

TEST_F(WinsockTest, RefusesOthersWhileConnectedAndAcceptsAgainAfterListen) {
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  LoopbackClient second(&Pump);
  // While a connection is active, a second client is turned away.
  EXPECT_FALSE(second.Connect(port));

  winsock.Close();
  EXPECT_EQ(winsock.State(), kStateClosed);
  EXPECT_TRUE(client.WaitForClose());
  // Listening again on the same control lets the turned-away client connect on the same port.
  winsock.Listen();
  ASSERT_TRUE(second.Connect(port));
  EXPECT_TRUE(Accepted());
}

TEST_F(WinsockTest, RequestNotAcceptedIsClosedAndTheListenerGoesOn) {
  recorder.acceptRequests = false;
  ASSERT_TRUE(client.Connect(port));
  // An unanswered request closes the client, and the state stays kStateListening.
  EXPECT_TRUE(client.WaitForClose());
  EXPECT_EQ(winsock.State(), kStateListening);

  recorder.acceptRequests = true;
  LoopbackClient second(&Pump);
  ASSERT_TRUE(second.Connect(port));
  EXPECT_TRUE(Accepted());
}

TEST_F(WinsockTest, PeerCloseIsStateEightUntilClosed) {
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  client.Send("last");
  client.Close();
  // The peer's close moves the state to kStateClosing. The peer-closed event follows, after the
  // data that came before it.
  ASSERT_TRUE(PumpUntil([this] { return winsock.State() == kStateClosing; }));
  ASSERT_TRUE(PumpUntil([this] { return recorder.events.back() == "peer closed"; }));
  // The bytes before the close are delivered first.
  EXPECT_EQ(recorder.received, "last");
  winsock.Close();
  EXPECT_EQ(winsock.State(), kStateClosed);
}

TEST_F(WinsockTest, PeerResetRaisesErrorWithItsNumber) {
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  client.Reset();
  // A reset by the peer moves the state to kStateError and raises Error with 10054 and its text.
  ASSERT_TRUE(PumpUntil([this] { return winsock.State() == kStateError; }));
  ASSERT_TRUE(PumpUntil([this] { return recorder.events.back().rfind("error", 0) == 0; }));
  EXPECT_EQ(recorder.events.back(), "error 10054 Connection reset by peer.");
  winsock.Close();
  // Close followed by Listen brings the control back from the error state.
  winsock.Listen();
  EXPECT_EQ(winsock.State(), kStateListening);
}

TEST_F(WinsockTest, CloseSendsWhatWasQueuedEvenWithUnreadInput) {
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  // Input the control has not read yet would turn a plain close into a reset.
  recorder.onData = [] {};
  // No events are pumped between this send and Close, so the input is still unread when the
  // control closes.
  client.Send("unread");
  winsock.SendData("Bye...");
  winsock.Close();
  EXPECT_TRUE(client.WaitForClose());
  // The client sees an ordinary close, not a reset, and still gets everything queued before the
  // close.
  EXPECT_FALSE(client.ResetByPeer());
  EXPECT_EQ(client.Received(), "Bye...");
}

TEST_F(WinsockTest, LargeTextArrivesWholeAndInOrder) {
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  std::string big;
  // Consecutive numbers separated by commas, until the text reaches 4 MiB. Any loss or reordering
  // changes the received text.
  for (int i = 0; big.size() < 4 * 1024 * 1024; ++i) big += std::to_string(i) + ",";
  winsock.SendData(big);
  winsock.SendData("END");
  ASSERT_TRUE(client.WaitFor("END", 20s));
  EXPECT_EQ(client.Received(), big + "END");
}

TEST_F(WinsockTest, NoEventIsRaisedInsideAnotherWhenTheHandlerLetsMessagesRun) {
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(Accepted());
  bool first = true;
  // The first handler sends "second" and pumps events while it is still running. The second
  // DataArrival must wait until the first returns, so maxDepth stays 1 and the text arrives in
  // order.
  recorder.onData = [&] {
    if (!first) return;
    first = false;
    client.Send("second");
    for (int i = 0; i < 20; ++i) Pump();
  };
  client.Send("first");
  ASSERT_TRUE(PumpUntil([this] { return recorder.received == "firstsecond"; }));
  EXPECT_EQ(recorder.maxDepth, 1);
}

// Binding a port held by another control throws 10048 and leaves the control closed.
TEST(WinsockErrors, WrongStatesAndTakenPortsThrowNumberedErrors) {
  Winsock holder;
  holder.Bind(0);
  holder.Listen();

  Winsock winsock;
  try {
    winsock.Bind(holder.LocalPort());
    FAIL() << "bound a port in use";
  } catch (const WinsockError& e) {
    EXPECT_EQ(e.Number(), 10048);
    EXPECT_STREQ(e.what(), "Address already in use.");
  }
  EXPECT_EQ(winsock.State(), kStateClosed);

  struct Case {
    const char* what;
    std::function<void()> call;
    int number;
  };
  // Sending while closed throws 10057. Accepting an unknown request, listening twice and setting
  // port 70000 (above 65535) each throw 10022.
  const Case cases[] = {
      {"send while closed", [&] { winsock.SendData("x"); }, 10057},
      {"accept an unknown request", [&] { winsock.Accept(12345); }, 10022},
      {"listen twice", [&] { holder.Listen(); }, 10022},
      {"port out of range", [&] { winsock.SetLocalPort(70000); }, 10022},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " did not throw";
    } catch (const WinsockError& e) {
      EXPECT_EQ(e.Number(), c.number) << c.what;
    }
  }
  // LocalIP is non-empty even on a control that was never bound.
  EXPECT_FALSE(winsock.LocalIP().empty());
}

}  // namespace
}  // namespace platform::net
