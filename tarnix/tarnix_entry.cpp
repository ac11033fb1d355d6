// The library's entry: called once by the component registry after loading.
#include "platform/automation/component_host.h"
#include "tarnix/pelmora.h"
#include "tarnix/pelmora_ids.h"
#include "tarnix/tarnix_module.h"

namespace {

namespace automation = platform::automation;

automation::IUnknown* CreatePelmora(void* context) {
  // The context is the module given at registration, so each control the registry creates is built
  // on that one module.
  auto* control = new tarnix::Pelmora(*static_cast<tarnix::TarnixModule*>(context));
  return static_cast<automation::IDispatch*>(control);
}

void EndModule(void* context) { delete static_cast<tarnix::TarnixModule*>(context); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int OrvantaComponentEntry(
    int hostApiVersion, automation::ComponentHost* host) {
  // A version other than the library's own, or a missing host, creates no module and registers
  // nothing. The library's version is returned either way.
  if (hostApiVersion != automation::kComponentApiVersion || host == nullptr) {
    return automation::kComponentApiVersion;
  }
  auto* module = new tarnix::TarnixModule();
  // The module is deleted only by EndModule, when the host runs its unload callbacks.
  host->AtUnload(&EndModule, module);
  host->RegisterClass({tarnix::kPelmoraClassId, tarnix::kPelmoraProgId, &CreatePelmora, module});
  return automation::kComponentApiVersion;
}
