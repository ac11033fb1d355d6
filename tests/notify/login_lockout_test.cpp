/*
 * Runs LoginLockout on a FakeClock. Failures are counted per address inside a sliding ten-minute
 * window. The third failure in that window locks only that address for ten minutes, after which
 * the count starts again.
 */
#include "app/notify/login_lockout.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_host.h"

namespace orvantix::tests {
namespace {

using namespace std::chrono_literals;

TEST(LoginLockout, ThirdFailureWithinTenMinutesShutsOnlyThatAddressOut) {
  FakeClock clock;
  LoginLockout lockout(clock);
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.1"));
  clock.Advance(4min);
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.1"));
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.2"));
  EXPECT_FALSE(lockout.IsLockedOut("10.0.0.1"));
  clock.Advance(5min);
  // RecordFailure returns true for the very failure that locks the address.
  EXPECT_TRUE(lockout.RecordFailure("10.0.0.1"));
  EXPECT_TRUE(lockout.IsLockedOut("10.0.0.1"));
  EXPECT_FALSE(lockout.IsLockedOut("10.0.0.2"));

  // The lock runs from the third failure, at 9 minutes, up to 19 minutes; one millisecond before
  // that point the address is still locked.
  clock.Advance(10min - 1ms);
  EXPECT_TRUE(lockout.IsLockedOut("10.0.0.1"));
  clock.Advance(1ms);
  EXPECT_FALSE(lockout.IsLockedOut("10.0.0.1"));
  // The count starts afresh after a lockout.
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.1"));
}

TEST(LoginLockout, FailuresOlderThanTenMinutesNoLongerCount) {
  FakeClock clock;
  LoginLockout lockout(clock);
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.1"));
  clock.Advance(6min);
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.1"));
  clock.Advance(5min);  // the first is 11 minutes old now
  EXPECT_FALSE(lockout.RecordFailure("10.0.0.1"));
  EXPECT_FALSE(lockout.IsLockedOut("10.0.0.1"));
  // At 11 minutes the counted failures are those at 6, 11 and 11, which makes three inside the
  // window.
  EXPECT_TRUE(lockout.RecordFailure("10.0.0.1"));
}

}  // namespace
}  // namespace orvantix::tests
