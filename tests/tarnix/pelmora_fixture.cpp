/*
 * Wraps a Pelmora control for tests. A gtest global environment loads the component library and
 * registers the control's class once. Each PelmoraUnderTest creates a control from that registry
 * and attaches an event sink to it. The sink turns every event into text such as
 * "StatusChange(2)", appends it to that instance's list, and only then runs any hook the test set
 * for that event id. ConnectTo and PumpUntil run the Qt event loop so events the control raises
 * later arrive before the test checks them. Instances may be created only between the
 * environment's SetUp and TearDown, the only time the registry exists.
 */
#include "tests/tarnix/pelmora_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <thread>

#include "platform/automation/automation_error.h"

namespace testsupport {

using automation::Variant;

namespace {

// Strips every trailing CR and LF, not just one pair, so a server reply such as "554 no service
// here\r\n" is written down as "554 no service here".
std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Describe(automation::DispId id, std::span<Variant> args) {
  // Builds "(a,b,c)" from the event arguments in order, each turned to text and chomped; an event
  // with no arguments gives "()".
  auto join = [&args]() {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i > 0) out += ",";
      out += Chomp(args[i].ToString());
    }
    return "(" + out + ")";
  };
  switch (id) {
    case tarnix::event::kConnected:
      return "Connected";
    case tarnix::event::kDisconnected:
      return "Disconnected";
    case tarnix::event::kError:
      return "Error" + join();
    case tarnix::event::kMailSendComplete:
      return "MailSendComplete";
    case tarnix::event::kStatusChange:
      return "StatusChange" + join();
    case tarnix::event::kInvalidRecipient:
      return "InvalidRecipient" + join();
    case tarnix::event::kMessageProgress:
      return "MessageProgress" + join();
    // Ids outside the seven known events are still recorded, as "Unknown", so the event count
    // stays exact.
    default:
      return "Unknown";
  }
}

// Owns the registry from the first test to the last; the library stays
// loaded in between.
class RegistryEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test; the search path is the build's library folder, and
  // registering maps the Pelmora prog id and class id to the Tarnix library there.
  void SetUp() override {
    registry_ = std::make_unique<automation::ComponentRegistry>(
        std::vector<std::filesystem::path>{TARNIX_LIBRARY_DIR});
    registry_->RegisterServer(tarnix::kPelmoraProgId, tarnix::kPelmoraClassId,
                              tarnix::kTarnixLibrary);
  }
  // Releases the registry, and with it the loaded library, after the last test; any control still
  // alive at that point would outlive its code.
  void TearDown() override { registry_.reset(); }
  automation::ComponentRegistry& Registry() { return *registry_; }

 private:
  std::unique_ptr<automation::ComponentRegistry> registry_;
};

// Runs during static initialisation, so the environment is registered before main; gtest owns the
// object and calls SetUp before any test runs.
auto* const kRegistryEnvironment =
    static_cast<RegistryEnvironment*>(::testing::AddGlobalTestEnvironment(new RegistryEnvironment));

}  // namespace

automation::ComponentRegistry& TestRegistry() { return kRegistryEnvironment->Registry(); }

PelmoraUnderTest::PelmoraUnderTest() : control_(TestRegistry().CreateObject("Tarnix.Pelmora")) {
  auto source = automation::QueryInterface<automation::IEventSource>(control_);
  // The sink captures this, so the control must stop raising events before the wrapper goes away;
  // recording happens before the hook, so a hook that calls Saw already finds its own event.
  source->Advise(automation::MakeEventSink([this](automation::DispId id, auto args) {
    events_.push_back(Describe(id, args));
    if (auto hook = hooks_.find(id); hook != hooks_.end()) hook->second(args);
  }));
}

PelmoraUnderTest::~PelmoraUnderTest() {
  // Hooks are dropped before the control is released, so events raised while the control ends are
  // still recorded but no longer run test code that may refer to objects already gone.
  hooks_.clear();
  control_.Reset();
}

void PelmoraUnderTest::Set(automation::DispId id, Variant value) {
  automation::PutProperty(*control_, id, std::move(value));
}

Variant PelmoraUnderTest::Get(automation::DispId id) {
  return automation::GetProperty(*control_, id);
}

void PelmoraUnderTest::Call(automation::DispId id) { automation::CallMethod(*control_, id); }

// Only AutomationError is turned into its number; other exceptions still propagate. A call that
// returns normally gives 0, as does an error whose number is 0.
std::int32_t PelmoraUnderTest::CallForError(automation::DispId id) {
  try {
    Call(id);
  } catch (const automation::AutomationError& e) {
    return e.Number();
  }
  return 0;
}

bool PelmoraUnderTest::Saw(const std::string& event) const {
  return std::find(events_.begin(), events_.end(), event) != events_.end();
}

void PelmoraUnderTest::OnEvent(automation::DispId id,
                               std::function<void(std::span<Variant> args)> hook) {
  hooks_[id] = std::move(hook);
}

bool PelmoraUnderTest::ConnectTo(std::uint16_t port) {
  Set(tarnix::dispid::kServer, "127.0.0.1");
  Set(tarnix::dispid::kPort, static_cast<std::int32_t>(port));
  // Sender and recipient get defaults only when empty, so values a test set before ConnectTo are
  // kept and the first SendMail has both preconditions met.
  if (Get(tarnix::dispid::kSenderEmailAddress).ToString().empty()) {
    Set(tarnix::dispid::kSenderEmailAddress, "watch@example.org");
  }
  if (Get(tarnix::dispid::kRecipients).ToString().empty()) {
    Set(tarnix::dispid::kRecipients, "owner@example.org");
  }
  // Remembering the event count lets a second ConnectTo on the same instance judge only the events
  // of this attempt, not an earlier Connected or Error.
  const std::size_t before = events_.size();
  Call(tarnix::dispid::kConnect);
  auto settled = [&] {
    return std::any_of(
        events_.begin() + static_cast<std::ptrdiff_t>(before), events_.end(),
        [](const std::string& e) { return e == "Connected" || e.starts_with("Error"); });
  };
  // The result of the wait is not checked: if 10 s pass with neither event, no Connected is found
  // below and ConnectTo returns false.
  PumpUntil(settled);
  // An Error that follows Connected does not change the result, because only the presence of
  // Connected among the new events counts.
  return std::find(events_.begin() + static_cast<std::ptrdiff_t>(before), events_.end(),
                   "Connected") != events_.end();
}

bool PelmoraUnderTest::PumpUntil(const std::function<bool()>& condition,
                                 std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the deadline, so one that already holds returns true at once
  // without running any messages.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Each pass runs queued Qt events for at most 10 ms, then sleeps 1 ms so the loop does not
    // spin while the control waits on its socket.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
