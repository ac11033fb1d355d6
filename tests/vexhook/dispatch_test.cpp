/*
 * Tests how the subclassing library passes a window's messages through registered implementers
 * around the window's own procedure. The fixture's own procedure logs "own N" and, as the expected
 * results show, answers ten times the message it gets. Implementers a and b log their pre and post
 * calls and may change the call values through onCall. Preprocessing runs from the last-standing
 * implementer inward, then the own procedure runs, then postprocessing runs outward. The
 * call-control value left in the call values decides which of the remaining steps run. Later tests
 * cover ending subscriptions on request, on window destruction and on errors, and when the own
 * procedure is put back.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/vexhook/vexhook_fixture.h"
#include "vexhook/subclass_functions.h"

namespace vexhook::tests {
namespace {

using platform::window::GetWindowProc;
using platform::window::IsWindow;

// A message number the onCall callbacks pick out, so they leave all other messages alone.
constexpr std::uint32_t kProbe = 100;

class DispatchTest : public VexhookTest {
 protected:
  // A added first, B after it (outside call): B stands last.
  void SubscribeBoth(SubclassType type) {
    subCls.SetSubclass(Hwnd(), &a, type);
    subCls.SetSubclass(Hwnd(), &b, type, true, true);
  }
};

TEST_F(DispatchTest, PreRunsFromLastToFirstAndPostFromFirstToLast) {
  // B, added after A from outside, wraps A: its pre runs first and its post last, and the result
  // 70 is the own procedure's.
  SubscribeBoth(vexPreAndPostSubclass);
  EXPECT_EQ(Send(7), 70);
  EXPECT_EQ(log, (EventLog{"B pre", "A pre", "own 7", "A post", "B post"}));
}

TEST_F(DispatchTest, InsideCallStandsFirst) {
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);
  // With false as the last argument B stands inside A, so A's pre runs first.
  subCls.SetSubclass(Hwnd(), &b, vexPreSubclass, true, false);
  Send(7);
  EXPECT_EQ(log, (EventLog{"A pre", "B pre", "own 7"}));
}

// B (called first before the own procedure) leaves a call-control value;
// nobody changes it afterwards.
TEST_F(DispatchTest, CallControlLeftByPreprocessing) {
  struct Case {
    std::int32_t control;
    EventLog expected;
    std::intptr_t result;
  };
  // Forwarding sends the message as 101 instead, so that it ends.
  const Case cases[] = {
      {vexContinueAll, {"B pre", "A pre", "own 100", "A post", "B post"}, 1000},
      {vexStopMessage, {"B pre"}, 5},
      {vexContinueOriginalOnly, {"B pre", "own 100"}, 1000},
      {vexContinueSubclassOnly, {"B pre", "A pre", "A post", "B post"}, 5},
      {vexContinuePreprocessOnly, {"B pre", "A pre"}, 5},
      {vexContinuePostprocessOnly, {"B pre", "A post", "B post"}, 5},
      {vexContinueOriginalPreprocessOnly, {"B pre", "A pre", "own 100"}, 1000},
      {vexContinueOriginalPostprocessOnly, {"B pre", "own 100", "A post", "B post"}, 1000},
      {vexStopAndForward, {"B pre", "B pre", "A pre", "own 101", "A post", "B post"}, 1010},
      {9, {"B pre", "A pre"}, 5},
  };
  // Both implementers hook pre and post, so each case shows which of A pre, own, A post and B post
  // still run after B pre.
  SubscribeBoth(vexPreAndPostSubclass);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    log.clear();
    // Only B's preprocessing of the probe sets the control, so the forwarded 101 passes B
    // untouched and the repetition ends.
    b.onCall = [&c](CallValues& v) {
      if (!v.preProcess || v.message != static_cast<std::int32_t>(kProbe)) return;
      v.returnValue = 5;
      v.callControl = static_cast<WindProcCallControl>(c.control);
      if (c.control == vexStopAndForward) v.message = kProbe + 1;
    };
    EXPECT_EQ(Send(kProbe), c.result);
    EXPECT_EQ(log, c.expected);
  }
}

// A (the first after the own procedure) leaves a call-control value.
TEST_F(DispatchTest, CallControlLeftByPostprocessing) {
  struct Case {
    std::int32_t control;
    bool laterPostRuns;
  };
  const Case cases[] = {
      {vexContinueAll, true},
      {vexStopMessage, false},
      {vexContinueOriginalOnly, false},
      {vexContinueSubclassOnly, true},
      {vexContinuePreprocessOnly, false},
      {vexContinuePostprocessOnly, true},
      {vexContinueOriginalPreprocessOnly, false},
      {vexContinueOriginalPostprocessOnly, true},
      {vexStopAndForward, false},
  };
  // With post only, the own procedure runs, then A, then B, unless A's control stops later
  // postprocessing.
  SubscribeBoth(vexPostSubclass);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    log.clear();
    a.onCall = [&c](CallValues& v) {
      if (v.message != static_cast<std::int32_t>(kProbe)) return;
      v.callControl = static_cast<WindProcCallControl>(c.control);
      if (c.control == vexStopAndForward) v.message = kProbe + 1;
    };
    const std::intptr_t result = Send(kProbe);
    EventLog expected{"own 100", "A post"};
    if (c.laterPostRuns) expected.push_back("B post");
    // Forwarding sends 101 through the whole chain again after the first round, and the forwarded
    // message's result 1010 is returned.
    if (c.control == vexStopAndForward) {
      for (const char* e : {"own 101", "A post", "B post"}) expected.push_back(e);
      EXPECT_EQ(result, 1010) << "the forwarded message's result";
    } else {
      EXPECT_EQ(result, 1000);
    }
    EXPECT_EQ(log, expected);
  }
}

TEST_F(DispatchTest, StopMessageAnswersTheImplementersResult) {
  SubscribeBoth(vexPreAndPostSubclass);
  // B stops the message in preprocessing, so its 1 is returned and nothing else runs.
  b.onCall = [](CallValues& v) {
    if (!v.preProcess) return;
    v.returnValue = 1;
    v.callControl = vexStopMessage;
  };
  EXPECT_EQ(Send(7), 1);
  EXPECT_EQ(log, EventLog{"B pre"});
}

TEST_F(DispatchTest, PostprocessingSeesAndReplacesTheOwnResult) {
  subCls.SetSubclass(Hwnd(), &a, vexPostSubclass);
  std::optional<std::intptr_t> seen;
  // A sees the own result 5360 for message 536, and its replacement becomes the answer.
  a.onCall = [&seen](CallValues& v) {
    if (v.message != 536) return;
    seen = v.returnValue;
    v.returnValue = 1112363332;
  };
  EXPECT_EQ(Send(536), 1112363332);
  EXPECT_EQ(seen, 5360);
}

TEST_F(DispatchTest, ChangedValuesReachTheOwnProcedure) {
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);
  // A rewrites the message to 8 before the own procedure, which then answers 80. lastOriginal
  // shows that the procedure handed to A is the own one.
  a.onCall = [](CallValues& v) { v.message = 8; };
  EXPECT_EQ(Send(7), 80);
  EXPECT_EQ(log, (EventLog{"A pre", "own 8"}));
  EXPECT_EQ(a.lastOriginal, own.AsProc());
}

TEST_F(DispatchTest, AFailingImplementerDoesNotStopTheMessage) {
  SubscribeBoth(vexPreAndPostSubclass);
  // The exception from B is caught on each call, so dispatch goes on and B stays subscribed.
  b.onCall = [](CallValues&) { throw std::runtime_error("client fault"); };
  EXPECT_EQ(Send(7), 70);
  EXPECT_EQ(log, (EventLog{"B pre", "A pre", "own 7", "A post", "B post"}));
  EXPECT_TRUE(subCls.IsSubclassed(Hwnd(), &b));
}

TEST_F(DispatchTest, DispatchIsReentrant) {
  SubscribeBoth(vexPreAndPostSubclass);
  // A sends message 8 from inside its preprocessing of 7, and the nested message runs the full
  // chain before the outer one continues. The outer result is still the own 70, because the own
  // procedure ran after A set 3.
  a.onCall = [this](CallValues& v) {
    if (v.preProcess && v.message == 7) {
      EXPECT_EQ(platform::window::SendMessage(v.hWnd, 8, 0, 0), 80);
      v.returnValue = 3;  // the outer message keeps its own values
    }
  };
  EXPECT_EQ(Send(7), 70);
  EXPECT_EQ(log, (EventLog{"B pre", "A pre", "B pre", "A pre", "own 8", "A post", "B post", "own 7",
                           "A post", "B post"}));
}

TEST_F(DispatchTest, AnImplementerMayEndSubscriptionsWhileCalled) {
  SubscribeBoth(vexPreAndPostSubclass);
  // Ending A from inside B's preprocessing takes effect at once: A misses both its pre and its
  // post for this message and gets one normal ending.
  b.onCall = [this](CallValues& v) {
    if (v.preProcess) subCls.SetSubclass(v.hWnd, &a, vexNoSubclass);
  };
  EXPECT_EQ(Send(7), 70);
  EXPECT_EQ(log, (EventLog{"B pre", "own 7", "B post"}));
  ASSERT_EQ(a.endings.size(), 1u);
  EXPECT_EQ(a.endings[0].reason, vexNormalTermination);
}

TEST_F(DispatchTest, DestructionEndsEverySubscriptionOfTheWindow) {
  SubscribeBoth(vexPreSubclass);
  platform::window::MessageWindow other(own.AsProc());
  subCls.SetSubclass(other.Hwnd(), &a, vexPreSubclass);
  const Handle hwnd = Hwnd();

  // Assigning an empty MessageWindow destroys the old window. Each of its implementers gets one
  // ending with vexWindowDestroyed, a zero number and empty texts, while the other window's
  // subscription stays.
  window = platform::window::MessageWindow();

  EXPECT_FALSE(IsWindow(hwnd));
  const Ending destroyed{hwnd, vexWindowDestroyed, 0, "", ""};
  EXPECT_EQ(a.endings, std::vector<Ending>{destroyed});
  EXPECT_EQ(b.endings, std::vector<Ending>{destroyed});
  EXPECT_FALSE(subCls.IsSubclassed(hwnd));
  EXPECT_TRUE(subCls.IsSubclassed(other.Hwnd(), &a));
  EXPECT_EQ(log.back(), "own 130") << "the own procedure sees its destruction";
}

TEST_F(DispatchTest, DestructionEndsEachSubscriptionOnceWhenANotificationEndsAnother) {
  SubscribeBoth(vexPreSubclass);
  const Handle hwnd = Hwnd();
  // A's ending notification ends B, and B still gets exactly one ending.
  a.onEnd = [this, hwnd] { subCls.SetSubclass(hwnd, &b, vexNoSubclass); };
  window = platform::window::MessageWindow();
  EXPECT_EQ(a.endings.size(), 1u);
  EXPECT_EQ(b.endings.size(), 1u);
  EXPECT_FALSE(subCls.IsSubclassed());
}

TEST_F(DispatchTest, TheLastEndingSubscriptionPutsTheOwnProcedureBack) {
  SubscribeBoth(vexPreSubclass);
  EXPECT_NE(GetWindowProc(Hwnd()), own.AsProc());

  // The procedure stays replaced while any subscription on the window remains. Only the last
  // ending restores it, after which messages reach only the own procedure.
  subCls.SetSubclass(Hwnd(), &b, vexNoSubclass);
  EXPECT_NE(GetWindowProc(Hwnd()), own.AsProc()) << "one of two ended";
  EXPECT_EQ(b.endings, (std::vector<Ending>{{Hwnd(), vexNormalTermination, 0, "", ""}}));

  subCls.SetSubclass(Hwnd(), &a, vexNoSubclass);
  EXPECT_EQ(GetWindowProc(Hwnd()), own.AsProc());
  EXPECT_EQ(a.endings, (std::vector<Ending>{{Hwnd(), vexNormalTermination, 0, "", ""}}));
  log.clear();
  EXPECT_EQ(Send(7), 70);
  EXPECT_EQ(log, EventLog{"own 7"});
}

TEST_F(DispatchTest, ASubscriptionOnADeadHandleEndsEverythingThenRaises) {
  SubscribeBoth(vexPreSubclass);
  platform::window::MessageWindow other(own.AsProc());
  subCls.SetSubclass(other.Hwnd(), &a, vexPostSubclass);
  // The handle is created and destroyed at once, so it no longer names a window.
  const Handle dead = platform::window::CreateMessageWindow({});
  platform::window::DestroyWindow(dead);

  try {
    subCls.SetSubclass(dead, &b, vexPostSubclass);
    FAIL() << "no error raised";
  } catch (const VexhookError& e) {
    EXPECT_EQ(e.Number(), -2147221273);
    EXPECT_EQ(e.Source(), "Kestrune.MSubclassFunctions.StartSubclass");
    EXPECT_EQ(e.Description(), "Window does not exist");
  }
  const std::string source = "Kestrune.MSubclassFunctions.StartSubclass";
  const auto aborted = [&](Handle h) {
    return Ending{h, vexErrorTermination, -2147221273, source, "Window does not exist"};
  };
  // The failed start ends every subscription on every window with the error's number, source and
  // text before raising, and it restores both procedures.
  EXPECT_EQ(a.endings, (std::vector<Ending>{aborted(other.Hwnd()), aborted(Hwnd())}))
      << "newest window first";
  EXPECT_EQ(b.endings, (std::vector<Ending>{aborted(Hwnd())}));
  EXPECT_FALSE(subCls.IsSubclassed());
  EXPECT_EQ(GetWindowProc(Hwnd()), own.AsProc());
  EXPECT_EQ(GetWindowProc(other.Hwnd()), own.AsProc());
}

TEST_F(DispatchTest, StartingErrors) {
  try {
    // A null implementer is refused before any subscription exists.
    subCls.SetSubclass(Hwnd(), nullptr, vexPreSubclass);
    FAIL() << "no error raised";
  } catch (const VexhookError& e) {
    EXPECT_EQ(e.Number(), -2147220259);
    EXPECT_EQ(e.Source(), "Kestrune.MSubclassFunctions.StartSubclass");
    EXPECT_EQ(e.Description(), "WindFuncImplementer is nothing");
  }
  SubclassFunctions& functions = library.Functions();
  // The second StartSubclass with the same implementer raises. Afterwards a has one ending and
  // nothing is subclassed, so the failed start also ended the first subscription.
  functions.StartSubclass(Hwnd(), &a, true);
  try {
    functions.StartSubclass(Hwnd(), &a, true);
    FAIL() << "no error raised";
  } catch (const VexhookError& e) {
    EXPECT_EQ(e.Number(), -2147220773);
    EXPECT_EQ(e.Description(),
              "Could not add a subclass.  This window may already be subclassed against the "
              "IWindFunc object.");
  }
  EXPECT_EQ(a.endings.size(), 1u);
  EXPECT_FALSE(subCls.IsSubclassed());
}

TEST_F(DispatchTest, StoppingErrors) {
  SubclassFunctions& functions = library.Functions();
  const std::string source = "Kestrune.MSubclassFunctions.StopSubclass";
  try {
    // Stopping on a window with no subscription raises without notifying anybody. Stopping b on a
    // window that only a holds raises and ends a's subscription with the same error.
    functions.StopSubclass(Hwnd(), &a, vexNormalTermination);
    FAIL() << "no error raised";
  } catch (const VexhookError& e) {
    EXPECT_EQ(e.Number(), -2147220272);
    EXPECT_EQ(e.Source(), source);
    EXPECT_EQ(e.Description(), "The window with hwnd provided is not currently subclassed");
  }
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);
  try {
    functions.StopSubclass(Hwnd(), &b, vexNormalTermination);
    FAIL() << "no error raised";
  } catch (const VexhookError& e) {
    EXPECT_EQ(e.Number(), -2147220272);
    EXPECT_EQ(e.Description(),
              "The IWindFunc object provided is not registered as performing subclassing for "
              "the hwnd provided");
  }
  EXPECT_EQ(a.endings,
            (std::vector<Ending>{{Hwnd(), vexErrorTermination, -2147220272, source,
                                  "The IWindFunc object provided is not registered as performing "
                                  "subclassing for the hwnd provided"}}));
}

TEST_F(DispatchTest, EndingTheSubClsInstancePutsProceduresBackButKeepsTheRegistry) {
  subCls.SetSubclass(Hwnd(), &a, vexPreSubclass);
  {
    // A second SubCls sees a's subscription, so instances share the registry. Destroying that
    // instance restores the own procedure, yet the registry still lists a while messages bypass
    // it.
    SubCls second(library);
    EXPECT_TRUE(second.IsSubclassed(Hwnd(), &a)) << "instances share the registry";
  }
  EXPECT_EQ(GetWindowProc(Hwnd()), own.AsProc());
  EXPECT_TRUE(subCls.IsSubclassed(Hwnd(), &a));
  log.clear();
  Send(7);
  EXPECT_EQ(log, EventLog{"own 7"});
}

TEST_F(DispatchTest, EndingTheLibraryPutsProceduresBack) {
  // Destroying a scoped Library restores the procedure without sending any ending.
  auto scoped = std::make_unique<Library>();
  scoped->PredeclaredSubCls().SetSubclass(Hwnd(), &a, vexPreSubclass);
  scoped.reset();
  EXPECT_EQ(GetWindowProc(Hwnd()), own.AsProc());
  EXPECT_TRUE(a.endings.empty());
}

}  // namespace
}  // namespace vexhook::tests
