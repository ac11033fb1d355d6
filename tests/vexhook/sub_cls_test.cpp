/*
 * Drives SubCls against a real message window from the shared fixture. Each test sends messages
 * synchronously and compares the order of calls in the shared log: the window's own procedure
 * against recorders A and B in their pre and post roles. The tests cover changing a mode in place,
 * calls that must be silent no-ops, the numeric codes ReturnWindowMessages returns, wildcard
 * lookups in IsSubclassed, the notification sent on a normal ending, and the message-name table.
 */
#include <gtest/gtest.h>

#include "tests/vexhook/vexhook_fixture.h"

namespace vexhook::tests {
namespace {

using Messages = std::vector<std::int32_t>;

class SubClsTest : public VexhookTest {};

// How the main window watches the power broadcast.
TEST_F(SubClsTest, PostprocessingOfOneMessage) {
  // A post subscription with all-messages off, made as an outside call. Only 536 is registered, so
  // message 7 reaches only the own procedure, while 536 runs the own procedure first and then A
  // once in post.
  subCls.SetSubclass(Hwnd(), &a, vexPostSubclass, false, true);
  subCls.AddWindowMessage(Hwnd(), &a, 536);

  Send(7);
  Send(536);
  EXPECT_EQ(log, (EventLog{"own 7", "own 536", "A post"}));
  EXPECT_EQ(a.preProcessFlags, std::vector<bool>{false});
  EXPECT_EQ(subCls.GetSubclass(Hwnd(), &a), vexPostSubclass);
  EXPECT_EQ(subCls.ReturnWindowMessages(Hwnd(), &a), MessageList{Messages{536}});
}

// A is switched from pre to post without being removed, so its entry stays where it was. B,
// subscribed with the defaults, is called for 7 without any AddWindowMessage.
TEST_F(SubClsTest, SettingAgainChangesTheModeInPlace) {
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);
  subCls.SetSubclass(Hwnd(), &b, vexPreSubclass);
  subCls.SetSubclass(Hwnd(), &a, vexPostSubclass, false, false);
  subCls.AddWindowMessage(Hwnd(), &a, 7);
  EXPECT_EQ(subCls.GetSubclass(Hwnd(), &a), vexPostSubclass);
  Send(7);
  EXPECT_EQ(log, (EventLog{"B pre", "own 7", "A post"})) << "A keeps its first position";
}

// Ending a subscription that does not exist, a mode outside the valid range, and adding a message
// before any subscription all return without effect, so nothing is subclassed and A gets no
// ending.
TEST_F(SubClsTest, WhatDoesNothing) {
  subCls.SetSubclass(Hwnd(), &a, vexNoSubclass);  // no such subscription
  subCls.SetSubclass(Hwnd(), &a, static_cast<SubclassType>(5));
  subCls.AddWindowMessage(Hwnd(), &a, 536);  // before SetSubclass
  EXPECT_FALSE(subCls.IsSubclassed());
  EXPECT_TRUE(a.endings.empty());

  subCls.SetSubclass(Hwnd(), &a, vexPostSubclass, false);
  // The 536 added before the subscription existed was not kept, so the list is empty.
  EXPECT_EQ(subCls.ReturnWindowMessages(Hwnd(), &a), MessageList{0});
  subCls.RemoveWindowMessage(Hwnd(), &a, 536);
  // Handle 0 matches no window here, so A's subscription survives.
  subCls.SetSubclass(0, &a, vexNoSubclass);  // names no subscription
  EXPECT_TRUE(subCls.IsSubclassed(Hwnd(), &a));
}

// The codes are 2 when there is no subscription and 1 when all messages are taken. A list is
// returned only for a subscription restricted to chosen messages.
TEST_F(SubClsTest, ReturnWindowMessagesNumbers) {
  EXPECT_EQ(subCls.ReturnWindowMessages(Hwnd(), &a), MessageList{2});
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass, true);
  EXPECT_EQ(subCls.ReturnWindowMessages(Hwnd(), &a), MessageList{1});
  EXPECT_EQ(subCls.ReturnWindowMessages(Hwnd(), &b), MessageList{2});
  EXPECT_EQ(subCls.GetSubclass(Hwnd(), &b), vexNoSubclass);
}

// A handle of 0 or a null implementer acts as a wildcard. The second window shares the own
// procedure but was never subclassed, so every row naming it is false.
TEST_F(SubClsTest, IsSubclassedByItsArguments) {
  EXPECT_FALSE(subCls.IsSubclassed());
  platform::window::MessageWindow other(own.AsProc());
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);

  struct Case {
    Handle hWnd;
    IWindFunc* implementer;
    bool expected;
  };
  const Case cases[] = {
      {0, nullptr, true},
      {Hwnd(), nullptr, true},
      {other.Hwnd(), nullptr, false},
      {0, &a, true},
      {0, &b, false},
      {Hwnd(), &a, true},
      {Hwnd(), &b, false},
      {other.Hwnd(), &a, false},
  };
  for (const Case& c : cases) {
    // The handle and an A/B/- tag go into the failure message to show which row failed.
    EXPECT_EQ(subCls.IsSubclassed(c.hWnd, c.implementer), c.expected) << c.hWnd
                                                                      << (c.implementer == &a ? " A"
                                                                          : c.implementer     ? " B"
                                                                                          : " -");
  }
}

// The normal ending reports zero and empty details. Because A was the last subscriber, the
// window's own procedure is back in place.
TEST_F(SubClsTest, EndingNormallyNotifiesWithEmptyDetails) {
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);
  subCls.SetSubclass(Hwnd(), &a, vexNoSubclass);
  EXPECT_EQ(a.endings, (std::vector<Ending>{{Hwnd(), vexNormalTermination, 0, "", ""}}));
  EXPECT_EQ(platform::window::GetWindowProc(Hwnd()), own.AsProc());
}

// Uses the Library's predeclared SubCls with no window. Numbers absent from the table, including
// negative ones and INT32_MIN, give "Unknown Message".
TEST(MessageStringTest, TellingRows) {
  Library library;
  const SubCls& subCls = library.PredeclaredSubCls();
  const std::pair<std::int32_t, const char*> rows[] = {
      {0, "WM_NULL"},
      {4, "Unknown Message"},
      {9, "Unknown Message"},
      {23, "Unknown Message"},
      {25, "Unknown Message"},
      {37, "Unknown Message"},
      {60, "WM_OTHERWINDOWCREATED"},
      {65, "WM_COMPACTING"},
      {130, "WM_NCDESTROY"},
      {264, "WM_CONVERTREQUESTEX"},
      {536, "Unknown Message"},
      {1024, "WM_USER"},
      {1025, "WM_CHOOSEFONT_GETLOGFONT"},
      {1026, "WM_PSD_MINMARGINRECT"},
      {1027, "WM_PSD_MARGINRECT"},
      {1028, "WM_PSD_GREEKTEXTRECT"},
      {1029, "WM_PSD_ENVSTAMPRECT"},
      {1030, "WM_PSD_YAFULLPAGERECT"},
      {1031, "Unknown Message"},
      {1125, "WM_CHOOSEFONT_SETLOGFONT"},
      {1126, "WM_CHOOSEFONT_SETFLAGS"},
      {1127, "Unknown Message"},
      {-1, "Unknown Message"},
      {INT32_MIN, "Unknown Message"},
  };
  for (const auto& [number, name] : rows) EXPECT_EQ(subCls.MessageString(number), name) << number;
}

}  // namespace
}  // namespace vexhook::tests
