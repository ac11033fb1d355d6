// Runs on a private message bus that stands in for the system bus, with a
// stand-in for logind's manager on it (see tests/CMakeLists.txt): the
// inhibitor lock and the idle settings as the program asks for them.
#include "platform/power/logind_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QObject>
#include <optional>

#include "platform/power/suspend_guard.h"
#include "platform/registry/idle_suspend.h"
#include "platform/window/message_window.h"
#include "tests/support/scoped_env.h"

namespace platform::power {

// A fake published at the logind manager path with its interface name. Its two properties are
// readable over the bus. Inhibit records each call and hands out the read end of a new pipe while
// keeping the write end.
class FakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  Q_PROPERTY(QString IdleAction MEMBER idleAction)
  Q_PROPERTY(qulonglong IdleActionUSec MEMBER idleActionUSec)

 public:
  QString idleAction = "suspend";
  // 1800000000 microseconds is 1800 s, the number IdleSuspendSeconds is expected to report.
  qulonglong idleActionUSec = 1800000000;
  QStringList calls;
  std::vector<system::UniqueFd> writeEnds;

  // Polls the write end with no requested events. A pipe's write end reports POLLERR once every
  // read end is closed, so the absence of POLLERR means some holder still keeps the lock
  // descriptor open.
  bool LockOpen(std::size_t index) const {
    pollfd p{writeEnds.at(index).Get(), 0, 0};
    ::poll(&p, 1, 0);
    return (p.revents & POLLERR) == 0;
  }

 public slots:
  // Records "what who mode". Closing the local read end after it is copied leaves the descriptor
  // sent to the caller as the only read end, so LockOpen follows the caller's lock.
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString&,
                                  const QString& mode) {
    calls << what + " " + who + " " + mode;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    writeEnds.emplace_back(ends[1]);
    QDBusUnixFileDescriptor lock(ends[0]);  // a copy
    ::close(ends[0]);
    return lock;
  }
};

namespace {

// Lets the bus deliver until done, at most 10 s.
template <class Done>
bool PumpUntil(Done done) {
  // WaitForMoreEvents blocks for up to 50 ms per round instead of spinning. done() is evaluated
  // once more for the result.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

class LogindBusTest : public ::testing::Test {
 protected:
  FakeLogind logind;

  // Takes logind's service name and object path on the bus that QDBusConnection::systemBus
  // connects to. TearDown gives both back so the next test can register again.
  void SetUp() override {
    QDBusConnection bus = QDBusConnection::systemBus();
    ASSERT_TRUE(bus.isConnected()) << "run under the test's private bus";
    ASSERT_TRUE(bus.registerService("org.freedesktop.login1"));
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/login1", &logind,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
  }
  void TearDown() override {
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.unregisterObject("/org/freedesktop/login1");
    bus.unregisterService("org.freedesktop.login1");
  }
};

TEST_F(LogindBusTest, TheLockHoldsWhileItsDescriptorIsOpen) {
  LogindBus bus;
  ASSERT_TRUE(bus.Available());
  std::optional<system::UniqueFd> lock;
  // The reply arrives asynchronously, so the callback stores the descriptor and the test pumps
  // until it is set.
  bus.Inhibit("sleep:idle", "Orvantix", "test", "block",
              [&lock](system::UniqueFd fd) { lock = std::move(fd); });
  ASSERT_TRUE(PumpUntil([&] { return lock.has_value(); }));
  ASSERT_TRUE(lock->IsOpen());
  EXPECT_EQ(logind.calls, QStringList{"sleep:idle Orvantix block"});
  EXPECT_TRUE(logind.LockOpen(0));
  // Resetting the optional closes the descriptor, and the fake then sees its pipe end report an
  // error.
  lock.reset();
  EXPECT_FALSE(logind.LockOpen(0));
}

struct Refusing {
  std::intptr_t Proc(window::Handle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    // Answers kWmPowerBroadcast with kBroadcastQueryDeny and every other message with 0.
    return msg == kWmPowerBroadcast ? kBroadcastQueryDeny : 0;
  }
};

TEST_F(LogindBusTest, TheGuardHoldsTheLockOfTheRealBus) {
  LogindBus bus;
  Refusing refusing;
  window::MessageWindow mainWindow(window::MakeWindowProc<&Refusing::Proc>(&refusing));
  {
    // The guard watches the window and takes the lock through the bus. Leaving the scope destroys
    // the guard, which must close the lock.
    SuspendGuard guard(bus);
    guard.Watch(mainWindow.Hwnd());
    ASSERT_TRUE(PumpUntil([&] { return guard.Holding(); }));
    EXPECT_TRUE(logind.LockOpen(0));
  }
  EXPECT_FALSE(logind.LockOpen(0)) << "released with the guard";
}

// Without the desktop's setting, logind's idle action tells.
TEST_F(LogindBusTest, IdleSuspendIsReadFromLogind) {
  // PATH leads nowhere, so the value comes from logind's IdleAction and IdleActionUSec: 1800 s
  // while the action is "suspend", 0 once it is "lock".
  testsupport::ScopedEnv noDesktop("PATH", "/nonexistent");
  registry::HostIdleSuspend host;
  EXPECT_EQ(host.IdleSuspendSeconds(), 1800u);
  logind.idleAction = "lock";
  EXPECT_EQ(host.IdleSuspendSeconds(), 0u) << "idleness that does not sleep";
}

// Run with a system bus address that leads nowhere.
TEST(NoSystemBusTest, NothingIsAskedAndNothingWaits) {
  LogindBus bus;
  EXPECT_FALSE(bus.Available());
  bool answered = false;
  // Without a bus the callback runs before Inhibit returns, with a descriptor that is not open.
  bus.Inhibit("sleep:idle", "Orvantix", "test", "block", [&answered](system::UniqueFd fd) {
    answered = true;
    EXPECT_FALSE(fd.IsOpen());
  });
  EXPECT_TRUE(answered);
  testsupport::ScopedEnv noDesktop("PATH", "/nonexistent");
  // With neither the desktop nor logind reachable, no idle time is known.
  EXPECT_EQ(registry::HostIdleSuspend().IdleSuspendSeconds(), std::nullopt)
      << "nothing to tell the standby note";
}

}  // namespace
}  // namespace platform::power

#include "logind_bus_test.moc"
