// A control's outgoing events: clients advise sinks (dispatch objects that
// receive the source interface's ids), the control raises events to all of
// them in the order they were advised.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/automation/dispatch.h"

namespace platform::automation {

// What a control offers to a client that wants its events.
class IEventSource : public IUnknown {
 public:
  static constexpr InterfaceId kIid = "IEventSource";

  // A cookie for Unadvise; never 0.
  virtual std::uint32_t Advise(Ref<IDispatch> sink) = 0;
  virtual bool Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~IEventSource() = default;
};

// The list of sinks a control keeps. A sink may unadvise itself or others
// and raise further events while it runs.
class EventSinks {
 public:
  std::uint32_t Advise(Ref<IDispatch> sink);
  bool Unadvise(std::uint32_t cookie);
  void Clear() { sinks_.clear(); }
  bool Empty() const { return sinks_.empty(); }

  // Calls every sink with the arguments by reference, so each sees what the
  // one before it assigned. A sink's failure does not reach the control: an
  // event is a notification, and the control's state must not unwind.
  void Raise(DispId id, std::span<Variant> args);

 private:
  struct Entry {
    std::uint32_t cookie;
    Ref<IDispatch> sink;
  };
  std::vector<Entry> sinks_;
  std::uint32_t nextCookie_ = 1;
};

// A sink that hands every event to a function: id and arguments by reference.
using EventHandler = std::function<void(DispId id, std::span<Variant> args)>;
Ref<IDispatch> MakeEventSink(EventHandler handler);

}  // namespace platform::automation
