// The component layer: variants, event sinks, the property bag, the
// registry loading libraries, the control collection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "platform/automation/automation_error.h"
#include "platform/automation/component_registry.h"
#include "platform/automation/control_collection.h"
#include "platform/automation/event_sinks.h"
#include "platform/automation/property_bag.h"
#include "tests/support/temp_folder.h"

namespace platform::automation {
namespace {

// Returns the number of a thrown AutomationError, or 0 if none is thrown; any other exception
// passes through.
std::int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const AutomationError& e) {
    return e.Number();
  }
  return 0;
}

TEST(VariantTest, ConvertsAsTheAutomationBoundaryDoes) {
  // True converts to -1 and false to 0; the surrounding spaces in " 42 " are accepted.
  EXPECT_EQ(Variant(true).ToInt32(), -1);
  EXPECT_EQ(Variant(false).ToInt32(), 0);
  EXPECT_EQ(Variant(" 42 ").ToInt32(), 42);
  // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(Variant(2.5).ToInt32(), 2);  // halves to even
  EXPECT_EQ(Variant(3.5).ToInt16(), 4);
  EXPECT_EQ(Variant(std::int16_t{7}).ToString(), "7");
  EXPECT_EQ(Variant(1.25).ToString(), "1.25");
  EXPECT_EQ(Variant(true).ToString(), "True");
  EXPECT_EQ(Variant().ToString(), "");
  EXPECT_TRUE(Variant("True").ToBool());
  EXPECT_TRUE(Variant(-1).ToBool());
  EXPECT_EQ(ErrorOf([] { Variant("abc").ToInt32(); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant("").ToInt32(); }), kTypeMismatch);
  // 40000 is above the int16 maximum of 32767, so it is an overflow and not a wrap.
  EXPECT_EQ(ErrorOf([] { Variant(40000).ToInt16(); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(3e10).ToInt32(); }), kOverflow);
  EXPECT_EQ(Variant(std::int16_t{1}), Variant(std::int16_t{1}));
  // Equality compares the type as well: a 16-bit 1 differs from a 32-bit 1.
  EXPECT_NE(Variant(std::int16_t{1}), Variant(1));
}

TEST(EventSinksTest, ArgumentsGoByReferenceFromSinkToSinkAndBack) {
  EventSinks sinks;
  std::vector<std::string> seen;
  sinks.Advise(MakeEventSink([&](DispId id, std::span<Variant> args) {
    seen.push_back("first " + std::to_string(id) + " " + args[0].ToString());
    args[0] = true;
  }));
  sinks.Advise(MakeEventSink([&](DispId, std::span<Variant> args) {
    seen.push_back("second " + args[0].ToString());
    throw AutomationError(1, "sink", "a failing handler");
  }));
  // The first sink sets the argument to true, the second sees "True", the caller gets true back,
  // and the second sink's AutomationError does not escape Raise.
  Variant args[1] = {false};
  sinks.Raise(6, args);
  EXPECT_EQ(seen, (std::vector<std::string>{"first 6 False", "second True"}));
  EXPECT_TRUE(args[0].ToBool());
}

TEST(EventSinksTest, ASinkMayUnadviseWhileTheEventRuns) {
  EventSinks sinks;
  int calls = 0;
  std::uint32_t second = 0;
  sinks.Advise(MakeEventSink([&](DispId, std::span<Variant>) {
    ++calls;
    sinks.Unadvise(second);
  }));
  second = sinks.Advise(MakeEventSink([&](DispId, std::span<Variant>) { ++calls; }));
  sinks.Raise(1, {});
  sinks.Raise(1, {});
  // This event still reaches the sink it began with; the next one does not.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(sinks.Unadvise(second));
}

TEST(PropertyBagTest, StoresOnlyWhatDiffersFromTheDefault) {
  MemoryPropertyBag bag;
  // Write stores a value only when it differs from the given default, so Port equal to 25 is not
  // stored and only two entries remain.
  bag.Write("Port", 25, 25);
  bag.Write("Server", "mail", "");
  bag.Write("Timeout", 5, 30);
  EXPECT_EQ(bag.Entries().size(), 2u);
  EXPECT_EQ(bag.Read("server", ""), Variant("mail"));
  EXPECT_EQ(bag.Read("Port", 25), Variant(25));
  // Names are matched without regard to case, and writing the default removes the stored entry, so
  // Read falls back to the "x" it is given.
  bag.Write("SERVER", "", "");
  EXPECT_EQ(bag.Read("Server", "x"), Variant("x"));
  ASSERT_FALSE(bag.Entries().empty());
  EXPECT_EQ(bag.Entries().front().first, "Timeout");
}

class RegistryTest : public ::testing::Test {
 protected:
  ComponentRegistry registry_{{TEST_COMPONENT_DIR}};
};

TEST_F(RegistryTest, LoadsTheLibraryOnFirstCreationOnly) {
  registry_.RegisterServer("Test.Counter", "{TEST-COUNTER}", "libtest_component.so");
  EXPECT_FALSE(registry_.IsLoaded("libtest_component.so"));
  // The lowercase program id and the braced class id both resolve to the registered server.
  Ref<IDispatch> a = registry_.CreateObject("test.counter");
  EXPECT_TRUE(registry_.IsLoaded("libtest_component.so"));
  Ref<IDispatch> b = registry_.CreateObject("{test-counter}");
  // Property 1 reads 2 while a and b both live and 1 once b is released; id 2 is not a member.
  EXPECT_EQ(GetProperty(*a, 1).ToInt32(), 2);
  b.Reset();
  EXPECT_EQ(GetProperty(*a, 1).ToInt32(), 1);
  EXPECT_EQ(ErrorOf([&] { GetProperty(*a, 2); }), kMemberNotFound);
}

// A notification the library posted is still queued when the registry
// ends; running (or deleting) it later must find the library's code there.
TEST(RegistryLifetimeTest, EventsALibraryPostedOutliveTheRegistry) {
  qunsetenv("ORVANTA_TEST_NOTIFIED");
  {
    ComponentRegistry registry({TEST_COMPONENT_DIR});
    registry.RegisterServer("Test.Counter", "{TEST-COUNTER}", "libtest_component.so");
    Ref<IDispatch> counter = registry.CreateObject("Test.Counter");
    std::vector<Variant> none;
    // Method 3 posts a notification that is still queued when the block ends and the registry is
    // destroyed.
    counter->Invoke(3, InvokeKind::kMethod, none);
  }
  // Running the posted event after the registry is gone must still call the library's code, which
  // sets the variable.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(qgetenv("ORVANTA_TEST_NOTIFIED"), "1");
}

TEST_F(RegistryTest, ReportsWhatCannotBeCreated) {
  registry_.RegisterServer("Test.Missing", "{MISSING}", "libnot_there.so");
  registry_.RegisterServer("Test.OldCounter", "{TEST-COUNTER}", "libtest_component_v99.so");
  registry_.RegisterServer("Test.Other", "{OTHER}", "libtest_component.so");
  // An unknown id gives an invalid class string and a missing file gives module not found; the v99
  // entry and {OTHER} both give class not registered, and the v99 library is not left loaded.
  EXPECT_EQ(ErrorOf([&] { registry_.CreateObject("Test.Unknown"); }), kInvalidClassString);
  EXPECT_EQ(ErrorOf([&] { registry_.CreateObject("Test.Missing"); }), kModuleNotFound);
  EXPECT_EQ(ErrorOf([&] { registry_.CreateObject("Test.OldCounter"); }), kClassNotRegistered);
  EXPECT_FALSE(registry_.IsLoaded("libtest_component_v99.so"));
  EXPECT_EQ(ErrorOf([&] { registry_.CreateObject("Test.Other"); }), kClassNotRegistered);
}

TEST(RegistrySearchTest, LooksInTheFoldersInOrder) {
  testsupport::TempFolder empty;
  // The empty folder is searched first, and the library is found in the second.
  ComponentRegistry registry({empty.Path(), TEST_COMPONENT_DIR});
  registry.RegisterServer("Test.Counter", "{TEST-COUNTER}", "libtest_component.so");
  EXPECT_TRUE(registry.CreateObject("Test.Counter"));
  // The default folders are the program's own and the installed library folder.
  const auto folders = ComponentRegistry::DefaultSearchFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[1].parent_path(), folders[0].parent_path());
}

TEST_F(RegistryTest, ControlCollectionAddsAndRemovesByName) {
  registry_.RegisterServer("Test.Counter", "{TEST-COUNTER}", "libtest_component.so");
  ControlCollection controls(registry_);
  Ref<IDispatch> smtp = controls.Add("Test.Counter", "SMTP");
  controls.Add("Test.Counter", "Other");
  EXPECT_EQ(controls.Count(), 2u);
  EXPECT_EQ(controls.Item("smtp").Get(), smtp.Get());
  EXPECT_EQ(GetProperty(*smtp, 1).ToInt32(), 2);
  // Control names are matched without regard to case, so "Smtp" duplicates "SMTP"; an empty name
  // is also rejected.
  EXPECT_EQ(ErrorOf([&] { controls.Add("Test.Counter", "Smtp"); }), kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { controls.Add("Test.Counter", ""); }), kInvalidArgument);
  // Removing "Other" releases its object, so property 1 drops to 1, and removing it a second time
  // is an error.
  controls.Remove("Other");
  EXPECT_FALSE(controls.Item("Other"));
  EXPECT_EQ(GetProperty(*smtp, 1).ToInt32(), 1);
  EXPECT_EQ(ErrorOf([&] { controls.Remove("Other"); }), kInvalidArgument);
}

}  // namespace
}  // namespace platform::automation
