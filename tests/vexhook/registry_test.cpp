/*
 * Unit checks of the two registries and the per-subscription message list. The registries are the
 * implementers subscribed to one window and the subclassed windows, both read through 1-based
 * Item. The checks use plain objects with no real window. They cover insertion order, rejection of
 * duplicates, lookup through ReturnObject, and how a subscription's message list and its
 * all-messages flag interact.
 */
#include <gtest/gtest.h>

#include "vexhook/subclassed_windows.h"

namespace vexhook::tests {
namespace {

using Messages = std::vector<std::int32_t>;

// An outside call appends and any other call inserts at the front. Traced: first goes into the
// empty list as [first], second is appended to give [first, second], and third goes to the front
// to give [third, first, second].
TEST(SubclassersTest, OutsideCallAppendsElseInsertsFirst) {
  IWindFunc first, second, third;
  Subclassers subscriptions;
  subscriptions.Add(&first, false);  // empty: also the end
  subscriptions.Add(&second, true);
  subscriptions.Add(&third, false);
  ASSERT_EQ(subscriptions.Count(), 3);
  EXPECT_EQ(subscriptions.Item(1)->ContainedIWindFunc(), &third);
  EXPECT_EQ(subscriptions.Item(2)->ContainedIWindFunc(), &first);
  EXPECT_EQ(subscriptions.Item(3)->ContainedIWindFunc(), &second);
}

// A second Add of the same implementer throws instead of creating a second entry. ReturnObject
// hands back the existing entry. Remove marks that entry ended and clears its pointer, and a
// second Remove reports false.
TEST(SubclassersTest, OneSubscriptionPerImplementer) {
  IWindFunc implementer;
  Subclassers subscriptions;
  const auto added = subscriptions.Add(&implementer, true);
  EXPECT_THROW(subscriptions.Add(&implementer, false), std::invalid_argument);
  EXPECT_EQ(subscriptions.ReturnObject(&implementer, false), added);
  EXPECT_EQ(subscriptions.Count(), 1);
  EXPECT_TRUE(subscriptions.Remove(&implementer));
  EXPECT_TRUE(added->Ended());
  EXPECT_EQ(added->ContainedIWindFunc(), nullptr) << "cleared, not kept";
  EXPECT_FALSE(subscriptions.Remove(&implementer));
}

// Each new window goes to the front, so Item(1) is the last one added. A duplicate handle throws,
// and an index past Count throws out_of_range.
TEST(SubclassedWindowsTest, TheNewestWindowComesFirst) {
  SubclassedWindows windows;
  windows.Add(0x10001);
  windows.Add(0x10002);
  windows.Add(0x10003);
  EXPECT_EQ(windows.Item(1)->HWnd(), 0x10003);
  EXPECT_EQ(windows.Item(3)->HWnd(), 0x10001);
  EXPECT_THROW(windows.Add(0x10002), std::invalid_argument);
  EXPECT_EQ(windows.ReturnObject(0x10002), windows.Item(2));
  EXPECT_THROW(windows.Item(4), std::out_of_range);
  windows.Clear();
  EXPECT_EQ(windows.Count(), 0);
}

// A subscription with no messages reports MessageList{0}, not an empty vector. Messages keep the
// order they were first added, a repeated add is dropped, and removing an absent number changes
// nothing.
TEST(SubclasserTest, MessageList) {
  Subclasser s(nullptr);
  EXPECT_EQ(s.SubclassedMessages(), MessageList{0});

  s.AddMessage(513);
  s.AddMessage(514);
  s.AddMessage(515);
  s.AddMessage(514);
  EXPECT_EQ(s.SubclassedMessages(), MessageList{(Messages{513, 514, 515})});
  EXPECT_TRUE(s.MessageIsSubclassed(514));
  EXPECT_FALSE(s.MessageIsSubclassed(516));

  s.RemoveMessage(514);
  s.RemoveMessage(999);  // absent: ignored
  EXPECT_EQ(s.SubclassedMessages(), MessageList{(Messages{513, 515})});
}

// One remove empties the list, which shows the repeated add stored nothing.
TEST(SubclasserTest, AMessageAddedTwiceIsListedOnce) {
  Subclasser s(nullptr);
  s.AddMessage(536);
  s.AddMessage(536);
  s.RemoveMessage(536);
  EXPECT_EQ(s.SubclassedMessages(), MessageList{0});
}

// Eleven distinct messages, 3 through 33, come back in order as eleven entries.
TEST(SubclasserTest, ElevenMessagesAreElevenEntries) {
  Subclasser s(nullptr);
  Messages expected;
  for (std::int32_t m = 1; m <= 11; ++m) {
    s.AddMessage(m * 3);
    expected.push_back(m * 3);
  }
  EXPECT_EQ(s.SubclassedMessages(), MessageList{expected});
}

// Turning all-messages on drops the stored list. While it is on, any number counts as subscribed,
// even one never added. Adds made meanwhile are lost, so turning it off leaves the list empty.
TEST(SubclasserTest, AllMessagesEmptiesTheListForGood) {
  Subclasser s(nullptr);
  s.AddMessage(15);
  s.AddMessage(20);
  s.SetSubclassAllMessages(true);
  EXPECT_TRUE(s.MessageIsSubclassed(-7)) << "also a message never added";
  s.AddMessage(30);  // ignored while all messages are subscribed
  s.SetSubclassAllMessages(false);
  EXPECT_EQ(s.SubclassedMessages(), MessageList{0});
  EXPECT_FALSE(s.MessageIsSubclassed(15));
}

}  // namespace
}  // namespace vexhook::tests
