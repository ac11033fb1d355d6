/*
 * Checks that SuspendGuard holds one inhibitor lock only while a watched window answers the
 * suspend query with the refusal value. The guard gets its answer by sending the window a power
 * broadcast. FakeBus stands in for the inhibitor bus: it records each request and hands out pipe
 * read ends as locks, answering either at once or later on the test's call. Answering is the
 * window procedure, with an answer the test sets. Each test calls Watch and then Query, and checks
 * Holding, the recorded requests and whether each lock's pipe is still open.
 */
#include "platform/power/suspend_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "platform/window/message_window.h"

namespace platform::power {
namespace {

// Locks are the read ends of pipes; the test keeps the write ends to see
// whether a lock is still open.
class FakeBus : public InhibitorBus {
 public:
  // When false, the guard is expected to ask neither the window nor the bus.
  bool available = true;
  // When false, Inhibit keeps the callback in pending, and the test decides when the lock arrives.
  bool answerAtOnce = true;
  bool fail = false;
  // One "what who mode" string for each Inhibit call; the third argument is not recorded.
  std::vector<std::string> requests;
  std::vector<std::function<void(system::UniqueFd)>> pending;
  // Index i belongs to the i-th lock actually handed out; failed requests add no entry.
  std::vector<system::UniqueFd> writeEnds;

  bool Available() const override { return available; }
  void Inhibit(const std::string& what, const std::string& who, const std::string&,
               const std::string& mode, std::function<void(system::UniqueFd)> done) override {
    // The recorded form matches the expectation in HoldsWhileTheWindowRefuses, "sleep:idle
    // Orvantix block".
    requests.push_back(what + " " + who + " " + mode);
    if (answerAtOnce) {
      done(NewLock());
    } else {
      pending.push_back(std::move(done));
    }
  }
  system::UniqueFd NewLock() {
    // An empty UniqueFd stands for a request the bus refused.
    if (fail) return {};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    writeEnds.emplace_back(ends[1]);
    return system::UniqueFd(ends[0]);
  }
  bool LockOpen(std::size_t index) const {
    // Events is 0 and the timeout is 0, so poll never blocks; POLLERR is reported anyway, and on a
    // pipe's write end it means the read end, the lock, has been closed.
    pollfd p{writeEnds.at(index).Get(), 0, 0};
    ::poll(&p, 1, 0);
    return (p.revents & POLLERR) == 0;
  }
};

// A main window whose answer to the suspend query the test sets.
struct Answering {
  std::intptr_t answer = 0;
  int queries = 0;
  std::intptr_t Proc(window::Handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) {
    // Any other message, or any other broadcast, answers 0 and is not counted.
    if (msg != kWmPowerBroadcast || wParam != kPbtQuerySuspend) return 0;
    ++queries;
    return answer;
  }
};

class SuspendGuardTest : public ::testing::Test {
 protected:
  FakeBus bus;
  Answering main;
  // Declared after main, so the procedure's target exists before the window does.
  window::MessageWindow window{window::MakeWindowProc<&Answering::Proc>(&main)};
};

TEST_F(SuspendGuardTest, HoldsWhileTheWindowRefuses) {
  SuspendGuard guard(bus);
  // Set before Watch, because Watch asks the window straight away.
  main.answer = kBroadcastQueryDeny;
  guard.Watch(window.Hwnd());
  EXPECT_EQ(main.queries, 1) << "asked at once";
  ASSERT_TRUE(guard.Holding());
  EXPECT_EQ(bus.requests, std::vector<std::string>{"sleep:idle Orvantix block"});

  // A second Query that still gets a refusal must reuse the lock it holds.
  guard.Query();
  EXPECT_EQ(bus.requests.size(), 1u) << "one lock while refusing";

  main.answer = 0;
  guard.Query();
  EXPECT_FALSE(guard.Holding());
  EXPECT_FALSE(bus.LockOpen(0));
}

TEST_F(SuspendGuardTest, OnlyTheRefusalValueHolds) {
  SuspendGuard guard(bus);
  // 0, 1 and the value one above the refusal all count as consent; only the exact value holds.
  for (std::intptr_t answer : {std::intptr_t{0}, std::intptr_t{1}, kBroadcastQueryDeny + 1}) {
    main.answer = answer;
    guard.Watch(window.Hwnd());
    EXPECT_FALSE(guard.Holding()) << answer;
  }
  EXPECT_TRUE(bus.requests.empty());
}

TEST_F(SuspendGuardTest, AnAnswerAfterTheRefusalEndedIsDropped) {
  bus.answerAtOnce = false;
  SuspendGuard guard(bus);
  main.answer = kBroadcastQueryDeny;
  guard.Watch(window.Hwnd());
  main.answer = 0;
  // The refusal ends while the bus request is still unanswered.
  guard.Query();
  ASSERT_EQ(bus.pending.size(), 1u);
  // The lock arrives late; the guard must close it at once rather than start holding.
  bus.pending[0](bus.NewLock());
  EXPECT_FALSE(guard.Holding());
  EXPECT_FALSE(bus.LockOpen(0));
}

TEST_F(SuspendGuardTest, AFailedRequestIsAskedAgainNextTime) {
  bus.fail = true;
  SuspendGuard guard(bus);
  main.answer = kBroadcastQueryDeny;
  guard.Watch(window.Hwnd());
  EXPECT_FALSE(guard.Holding());
  // The failed request left no lock, so the next refusing Query asks the bus again, which makes 2
  // requests.
  bus.fail = false;
  guard.Query();
  EXPECT_TRUE(guard.Holding());
  EXPECT_EQ(bus.requests.size(), 2u);
}

TEST_F(SuspendGuardTest, EndingTheGuardOrTheWindowReleases) {
  {
    SuspendGuard guard(bus);
    main.answer = kBroadcastQueryDeny;
    guard.Watch(window.Hwnd());
    ASSERT_TRUE(bus.LockOpen(0));
  }
  // The guard's destructor closed lock 0.
  EXPECT_FALSE(bus.LockOpen(0));

  SuspendGuard guard(bus);
  guard.Watch(window.Hwnd());
  // Replacing the window destroys the old one, so the handle being watched stops answering even
  // though main.answer is still the refusal.
  window = window::MessageWindow();
  guard.Query();
  EXPECT_FALSE(guard.Holding()) << "a dead window refuses nothing";
}

TEST_F(SuspendGuardTest, WithoutABusNothingIsAsked) {
  bus.available = false;
  SuspendGuard guard(bus);
  main.answer = kBroadcastQueryDeny;
  guard.Watch(window.Hwnd());
  guard.Query();
  // With no bus the window is never even queried.
  EXPECT_EQ(main.queries, 0);
  EXPECT_FALSE(guard.Holding());
  EXPECT_TRUE(bus.requests.empty());
}

}  // namespace
}  // namespace platform::power
