// The control's surface: properties, names, persistence, change
// notification, the instance limit, the raised errors of Connect.
#include <gtest/gtest.h>

#include <variant>

#include "platform/automation/automation_error.h"
#include "platform/automation/property_bag.h"
#include "platform/automation/ref_counted.h"
#include "tests/tarnix/pelmora_fixture.h"

namespace {

using platform::automation::AutomationError;
using platform::automation::Variant;
using testsupport::PelmoraUnderTest;
namespace automation = platform::automation;
namespace id = tarnix::dispid;

TEST(PelmoraInterfaceTest, NewInstanceHasTheDefaults) {
  PelmoraUnderTest p;
  EXPECT_EQ(p.Get(id::kPort), Variant(std::int32_t{25}));
  EXPECT_EQ(p.Get(id::kTimeout), Variant(std::int16_t{30}));
  EXPECT_EQ(p.Get(id::kMessageMimeType), Variant("text/plain"));
  // Every text property starts as the empty string; the streamed id names the failing property.
  for (automation::DispId text : {id::kRecipients, id::kAttachments, id::kMessageSubject,
                                  id::kMessageBody, id::kSenderEmailAddress, id::kSenderName,
                                  id::kServer, id::kRecipientsCC, id::kReplyEmailAddress}) {
    EXPECT_EQ(p.Get(text), Variant("")) << text;
  }
}

TEST(PelmoraInterfaceTest, SettersTrimSpacesWhereTheyShould) {
  struct Case {
    automation::DispId property;
    std::string put;
    std::string stored;
  };
  const Case cases[] = {
      {id::kServer, "  mail.example.org  ", "mail.example.org"},
      {id::kRecipients, " a@x;b@y ", "a@x;b@y"},
      {id::kAttachments, " /tmp/f|text/plain ", "/tmp/f|text/plain"},
      {id::kSenderEmailAddress, " me@x ", "me@x"},
      {id::kSenderName, " Me ", "Me"},
      {id::kRecipientsCC, " c@z ", "c@z"},
      {id::kReplyEmailAddress, " r@z ", "r@z"},
      {id::kMessageSubject, "  spaced subject  ", "  spaced subject  "},
      {id::kMessageBody, " body \r\n", " body \r\n"},
      {id::kMessageMimeType, "   ", "text/plain"},
      {id::kMessageMimeType, " TEXT/HTML ", "TEXT/HTML"},
      // Only spaces are trimmed.
      {id::kServer, "\thost\t", "\thost\t"},
  };
  // Each case uses a fresh instance, so the value an earlier case stored cannot hide a setter that
  // keeps the old one.
  for (const Case& c : cases) {
    PelmoraUnderTest p;
    p.Set(c.property, c.put);
    EXPECT_EQ(p.Get(c.property).ToString(), c.stored) << c.put;
  }
}

TEST(PelmoraInterfaceTest, NumbersConvertAndOverflowIsRaised) {
  PelmoraUnderTest p;
  // Port takes the string "2525" and stores it as a number.
  p.Set(id::kPort, "2525");
  EXPECT_EQ(p.Get(id::kPort).ToInt32(), 2525);
  p.Set(id::kTimeout, std::int32_t{5});
  // Timeout is stored as a 16-bit integer even when set from a 32-bit one.
  EXPECT_EQ(p.Get(id::kTimeout).Type(), automation::VarType::kInt16);
  try {
    // 40000 is above 32767, the largest 16-bit value, so the put raises an overflow error.
    p.Set(id::kTimeout, std::int32_t{40000});
    FAIL() << "no overflow";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), automation::kOverflow);
  }
  // The failed put leaves the earlier value of 5 in place.
  EXPECT_EQ(p.Get(id::kTimeout).ToInt32(), 5);
}

TEST(PelmoraInterfaceTest, NamesAndKindsAreChecked) {
  PelmoraUnderTest p;
  // Name lookup ignores case: "messagemimetype" still finds MessageMimeType.
  EXPECT_EQ(p.Control().GetIdOfName("messagemimetype"), id::kMessageMimeType);
  EXPECT_EQ(p.Control().GetIdOfName("About"), id::kAbout);
  EXPECT_EQ(p.Control().GetIdOfName("Disconnect"), id::kDisconnect);
  auto errorOf = [&](auto call) {
    try {
      call();
    } catch (const AutomationError& e) {
      return e.Number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf([&] { p.Control().GetIdOfName("Send"); }), automation::kUnknownName);
  EXPECT_EQ(errorOf([&] { p.Get(0x12345); }), automation::kMemberNotFound);
  // Reading a method as a property and calling a property as a method both give member-not-found,
  // the same as an unknown id.
  EXPECT_EQ(errorOf([&] { p.Get(id::kConnect); }), automation::kMemberNotFound);
  EXPECT_EQ(errorOf([&] { p.Call(id::kServer); }), automation::kMemberNotFound);
  Variant extra = 1;
  EXPECT_EQ(errorOf([&] {
              // One argument passed to Disconnect, which takes none, gives the bad-parameter-count
              // error.
              automation::CallMethod(p.Control(), id::kDisconnect, {&extra, 1});
            }),
            automation::kBadParamCount);
}

class ChangeLog final : public automation::RefCounted<automation::IPropertyNotifySink> {
 public:
  // Appends each notified id in arrival order, so the test can check both which setters notified
  // and in what order.
  void OnChanged(automation::DispId id) override { changed.push_back(id); }
  std::vector<automation::DispId> changed;
};

TEST(PelmoraInterfaceTest, EverySetterTellsTheContainer) {
  PelmoraUnderTest p;
  auto log = automation::Ref<ChangeLog>::Adopt(new ChangeLog);
  auto source = automation::QueryInterface<automation::IPropertyNotifySource>(
      automation::Ref<automation::IDispatch>::Share(&p.Control()));
  ASSERT_TRUE(source);
  source->SetPropertyNotifySink(automation::Ref<automation::IPropertyNotifySink>::Share(log.Get()));
  p.Set(id::kServer, "host");
  p.Set(id::kTimeout, std::int16_t{9});
  // Setting MIME type to "" stores the default "text/plain", and the change is still reported.
  p.Set(id::kMessageMimeType, "");
  EXPECT_EQ(log->changed,
            (std::vector<automation::DispId>{id::kServer, id::kTimeout, id::kMessageMimeType}));
  // Detaches the sink before the log and the control go out of scope.
  source->SetPropertyNotifySink(nullptr);
}

TEST(PelmoraInterfaceTest, PropertyBagRoundTrip) {
  auto persistOf = [](PelmoraUnderTest& p) {
    return automation::QueryInterface<automation::IPersistPropertyBag>(
        automation::Ref<automation::IDispatch>::Share(&p.Control()));
  };
  {
    // All defaults: nothing stored, and reading gives the defaults back.
    PelmoraUnderTest p;
    automation::MemoryPropertyBag bag;
    // Save writes only properties that differ from their defaults, so a fresh control leaves the
    // bag empty.
    persistOf(p)->Save(bag);
    EXPECT_TRUE(bag.Entries().empty());
    PelmoraUnderTest q;
    q.Set(id::kPort, std::int32_t{99});
    q.Set(id::kMessageMimeType, "text/html");
    // Load sets properties the bag lacks back to their defaults: Port 99 becomes 25 and text/html
    // becomes text/plain.
    persistOf(q)->Load(bag);
    EXPECT_EQ(q.Get(id::kPort).ToInt32(), 25);
    EXPECT_EQ(q.Get(id::kMessageMimeType).ToString(), "text/plain");
  }
  PelmoraUnderTest p;
  p.Set(id::kReplyEmailAddress, "r@x");
  p.Set(id::kPort, std::int32_t{2525});
  p.Set(id::kMessageSubject, " s ");
  p.Set(id::kMessageMimeType, "text/html");
  p.Set(id::kTimeout, std::int16_t{7});
  automation::MemoryPropertyBag bag;
  persistOf(p)->Save(bag);
  std::vector<std::string> keys;
  for (const auto& [key, value] : bag.Entries()) keys.push_back(key);
  // The keys follow the order in which the control writes them, not the order in which the test
  // set the properties.
  EXPECT_EQ(keys, (std::vector<std::string>{"Port", "Timeout", "MessageSubject", "MessageMimeType",
                                            "ReplyEmailAddress"}));
  // Reading stores what the bag holds, untrimmed.
  bag.Write("Server", Variant("  spaced  "), Variant(""));
  PelmoraUnderTest q;
  persistOf(q)->Load(bag);
  EXPECT_EQ(q.Get(id::kPort).ToInt32(), 2525);
  EXPECT_EQ(q.Get(id::kTimeout).ToInt32(), 7);
  EXPECT_EQ(q.Get(id::kMessageSubject).ToString(), " s ");
  EXPECT_EQ(q.Get(id::kMessageMimeType).ToString(), "text/html");
  EXPECT_EQ(q.Get(id::kReplyEmailAddress).ToString(), "r@x");
  // Load stores "  spaced  " as read, while the Server setter would have trimmed it to "spaced".
  EXPECT_EQ(q.Get(id::kServer).ToString(), "  spaced  ");
}

TEST(PelmoraInterfaceTest, The257thInstanceIsRefusedUntilOneEnds) {
  std::vector<std::unique_ptr<PelmoraUnderTest>> controls;
  testing::internal::CaptureStderr();
  // The first 256 instances are created without any message on stderr.
  for (int i = 0; i < 256; ++i) controls.push_back(std::make_unique<PelmoraUnderTest>());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  // Without a widgets application the limit message goes to stderr with a line end instead of a
  // message box; the instance is still created.
  auto extra = std::make_unique<PelmoraUnderTest>();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Maximum number of Quorisend objects has been reached.  Please remove one of the "
            "objects\n");
  extra->Set(id::kServer, "127.0.0.1");
  // The refused instance's Connect raises and raises no events, not even StatusChange(2).
  EXPECT_NE(extra->CallForError(id::kConnect), 0);
  EXPECT_TRUE(extra->Events().empty());
  extra.reset();

  // Ending one of the 256 frees a place for a new instance.
  controls.pop_back();
  testing::internal::CaptureStderr();
  auto fresh = std::make_unique<PelmoraUnderTest>();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The new instance is a working one: with no server set, Connect raises the no-server error.
  EXPECT_EQ(fresh->CallForError(id::kConnect), tarnix::PelmoraError_NoServerSpecified);
}

TEST(PelmoraInterfaceTest, ConnectWithoutServerRaisesAndChangesNothing) {
  PelmoraUnderTest p;
  // A server of only spaces is trimmed to empty, so it counts as no server.
  p.Set(id::kServer, "   ");
  try {
    p.Call(id::kConnect);
    FAIL() << "Connect did not raise";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), static_cast<std::int32_t>(0x80040001));
    EXPECT_EQ(e.Description(), "No server specified");
    EXPECT_EQ(e.Source(), "Tarnix.Pelmora");
  }
  // Connect raises before any state change, so not even StatusChange(2) is reported.
  EXPECT_TRUE(p.Events().empty());
}

TEST(PelmoraInterfaceTest, DisconnectWithoutConnectionDoesNothing) {
  PelmoraUnderTest p;
  // Disconnect with no connection neither raises nor reports anything.
  EXPECT_EQ(p.CallForError(id::kDisconnect), 0);
  EXPECT_TRUE(p.Events().empty());
}

TEST(PelmoraInterfaceTest, AboutWithoutWidgetsReturnsAtOnce) {
  PelmoraUnderTest p;
  // With no widgets application there is no box to show, so About returns without raising.
  EXPECT_EQ(p.CallForError(id::kAbout), 0);
}

}  // namespace
