/*
 * Keeps advised sinks under cookies counted up from 1 and raises each event to a snapshot of them
 * in the order they were advised. FunctionSink turns a std::function into a sink for
 * MakeEventSink.
 */
#include "platform/automation/event_sinks.h"

#include <algorithm>
#include <utility>

#include "platform/automation/automation_error.h"
#include "platform/automation/ref_counted.h"

namespace platform::automation {

std::uint32_t EventSinks::Advise(Ref<IDispatch> sink) {
  if (!sink) throw AutomationError(kInvalidArgument, "EventSinks", "No sink given");
  const std::uint32_t cookie = nextCookie_++;
  sinks_.push_back({cookie, std::move(sink)});
  return cookie;
}

bool EventSinks::Unadvise(std::uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(),
                         [cookie](const Entry& e) { return e.cookie == cookie; });
  if (it == sinks_.end()) return false;
  sinks_.erase(it);
  return true;
}

void EventSinks::Raise(DispId id, std::span<Variant> args) {
  // A copy: handlers may change the list while the event runs.
  const std::vector<Entry> sinks = sinks_;
  for (const Entry& entry : sinks) {
    try {
      // Every sink gets the same span, so an argument one sink assigns is what the next one reads.
      // A sink unadvised during the loop still gets this event because the snapshot holds it.
      entry.sink->Invoke(id, InvokeKind::kMethod, args);
    } catch (const std::exception&) {
      // See the header: the event goes on to the other sinks.
    }
  }
}

namespace {

class FunctionSink final : public RefCounted<IDispatch> {
 public:
  explicit FunctionSink(EventHandler handler) : handler_(std::move(handler)) {}

  // The kind is ignored: any call goes to the handler, and the result is always empty.
  Variant Invoke(DispId id, InvokeKind, std::span<Variant> args) override {
    handler_(id, args);
    return {};
  }
  DispId GetIdOfName(std::string_view name) override {
    throw AutomationError(kUnknownName, "EventSink", "Unknown name " + std::string(name));
  }

 private:
  EventHandler handler_;
};

}  // namespace

Ref<IDispatch> MakeEventSink(EventHandler handler) {
  return Ref<IDispatch>::Adopt(new FunctionSink(std::move(handler)));
}

}  // namespace platform::automation
