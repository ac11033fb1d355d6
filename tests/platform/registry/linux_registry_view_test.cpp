/*
 * Checks that LinuxRegistryView presents the idle-suspend timeout from an IdleSuspendSource as a
 * power policy record read through ReadRegValue, and that EarliestIdleSuspend picks one timeout
 * from the desktop and logind settings.
 */
#include "platform/registry/linux_registry_view.h"

#include <gtest/gtest.h>

#include "platform/registry/read_reg_value.h"

namespace platform::registry {
namespace {

// A source whose answer the test sets; reads counts the calls.
struct FixedIdleSuspend : IdleSuspendSource {
  std::optional<std::uint32_t> seconds;
  int reads = 0;
  std::optional<std::uint32_t> IdleSuspendSeconds() override {
    ++reads;
    return seconds;
  }
};

TEST(LinuxRegistryViewTest, ThePolicyRecordCarriesTheIdleTimeout) {
  FixedIdleSuspend source;
  // Each byte differs, so the byte order at offset 28 can be seen: 0x00012345 must appear as 45 23
  // 01 00.
  source.seconds = 0x00012345;
  const LinuxRegistryView view(source);
  EXPECT_EQ(ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg", "CurrentPowerPolicy"),
            "0");
  const std::string record =
      ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg\\PowerPolicies\\0", "Policies")
          .value();
  ASSERT_GE(record.size(), 32u);
  // The timeout is stored little-endian in bytes 28 to 31 of the record.
  EXPECT_EQ(record.substr(28, 4), std::string("\x45\x23\x01\x00", 4));

  // 600 is 0x0258, so the first two bytes are 58 02; the view is not rebuilt, which shows that the
  // record is made afresh on every read.
  source.seconds = 600;
  EXPECT_EQ(
      ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg\\PowerPolicies\\0", "Policies")
          ->substr(28, 2),
      std::string("\x58\x02", 2))
      << "read again each time";
}

TEST(LinuxRegistryViewTest, UnreadableSettingsAndOtherKeysAreMissing) {
  FixedIdleSuspend source;
  const LinuxRegistryView view(source);
  // With no timeout known, even the policy number reads as empty.
  EXPECT_EQ(ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg", "CurrentPowerPolicy"),
            "");
  source.seconds = 60;
  // Only policy 0 exists.
  EXPECT_EQ(
      ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg\\PowerPolicies\\1", "Policies"),
      "");
  EXPECT_EQ(ReadRegValue(view, kHkeyLocalMachine, "Control Panel\\PowerCfg", "CurrentPowerPolicy"),
            "");
  EXPECT_EQ(ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg", "Other"), "");
}

TEST(IdleSuspendTest, TheEarliestSourceThatSleepsCounts) {
  using S = IdleSuspendSetting;
  struct Case {
    std::optional<S> desktop;
    std::optional<S> logind;
    std::optional<std::uint32_t> expected;
  };
  // The first field of S says whether that source's idle action sleeps. Traced: 1200 and 900, both
  // sleeping, give 900; a desktop that does not sleep is passed over for logind's 1800; two
  // sources that do not sleep give 0; no source at all gives nullopt; a sleeping source with 0
  // seconds gives 0.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {S{true, 1200}, std::nullopt, 1200},
      {std::nullopt, S{true, 1800}, 1800},
      {S{true, 1200}, S{true, 900}, 900},
      {S{false, 1200}, S{true, 1800}, 1800},
      {S{false, 1200}, S{false, 1800}, 0},
      {S{true, 0}, std::nullopt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(EarliestIdleSuspend(c.desktop, c.logind), c.expected);
  // Any action that sleeps counts, including a combined one; lock and ignore do not.
  EXPECT_TRUE(IsSleepAction("suspend-then-hibernate"));
  EXPECT_FALSE(IsSleepAction("lock"));
  EXPECT_FALSE(IsSleepAction("ignore"));
}

}  // namespace
}  // namespace platform::registry
