// A Pelmora control created by identifier through the component registry,
// with every event it raises written down as text, and hooks that let a
// test act inside an event handler.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/component_registry.h"
#include "platform/automation/event_sinks.h"
#include "tarnix/pelmora_ids.h"

namespace testsupport {

namespace automation = platform::automation;

// The number an invalid server response raises, as its Error event shows it.
inline const std::string kInvalid = std::to_string(tarnix::PelmoraError_InvalidResponse);

// One registry for the whole test program: the library is loaded once.
automation::ComponentRegistry& TestRegistry();

class PelmoraUnderTest {
 public:
  PelmoraUnderTest();
  ~PelmoraUnderTest();
  PelmoraUnderTest(const PelmoraUnderTest&) = delete;
  PelmoraUnderTest& operator=(const PelmoraUnderTest&) = delete;

  automation::IDispatch& Control() { return *control_; }
  void Set(automation::DispId id, automation::Variant value);
  automation::Variant Get(automation::DispId id);
  // Raises what the method raises.
  void Call(automation::DispId id);
  // The number of the error the method raises, or 0.
  std::int32_t CallForError(automation::DispId id);

  // Events as "Name" or "Name(arg,arg)"; replies without their last CR LF.
  const std::vector<std::string>& Events() const { return events_; }
  bool Saw(const std::string& event) const;
  // Runs after the event is written down; may assign to the arguments.
  void OnEvent(automation::DispId id,
               std::function<void(std::span<automation::Variant> args)> hook);

  // Sets server, port, sender and recipient, calls Connect, waits for
  // Connected or Error; true on Connected.
  bool ConnectTo(std::uint16_t port);
  // Lets messages run until the condition holds or 10 s pass.
  bool PumpUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  automation::Ref<automation::IDispatch> control_;
  std::vector<std::string> events_;
  std::map<automation::DispId, std::function<void(std::span<automation::Variant>)>> hooks_;
};

}  // namespace testsupport
