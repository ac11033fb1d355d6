// A component library for the registry's tests: class "Test.Counter", whose
// property 1 counts the live instances of the library, and whose method 3
// posts a call of the library's own code into the event queue, as a socket
// notification does. Built twice, once speaking another interface version.
#include <QCoreApplication>
#include <QMetaObject>
#include <span>

#include "platform/automation/automation_error.h"
#include "platform/automation/component_host.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/ref_counted.h"

namespace {

namespace automation = platform::automation;

struct Module {
  int live = 0;
};

constexpr automation::DispId kPostNotification = 3;

class Counter final : public automation::RefCounted<automation::IDispatch> {
 public:
  explicit Counter(Module& module) : module_(module) { ++module_.live; }
  ~Counter() override { --module_.live; }
  automation::Variant Invoke(automation::DispId id, automation::InvokeKind,
                             std::span<automation::Variant>) override {
    if (id == kPostNotification) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { qputenv("ORVANTA_TEST_NOTIFIED", "1"); },
          Qt::QueuedConnection);
      return {};
    }
    if (id != 1) throw automation::AutomationError(automation::kMemberNotFound, "Counter", "no");
    return module_.live;
  }
  automation::DispId GetIdOfName(std::string_view) override { return 1; }

 private:
  Module& module_;
};

automation::IUnknown* Create(void* context) { return new Counter(*static_cast<Module*>(context)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int OrvantaComponentEntry(
    int hostApiVersion, automation::ComponentHost* host) {
  if (hostApiVersion != TEST_COMPONENT_VERSION) return TEST_COMPONENT_VERSION;
  auto* module = new Module;
  host->AtUnload([](void* m) { delete static_cast<Module*>(m); }, module);
  host->RegisterClass({"{TEST-COUNTER}", "Test.Counter", &Create, module});
  return TEST_COMPONENT_VERSION;
}
