// Another program using the installed mail control: it creates Pelmora by
// identifier and reads its default port, as every client does.
#include <QCoreApplication>
#include <cstdio>

#include "platform/automation/component_registry.h"
#include "tarnix/pelmora_ids.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  namespace automation = platform::automation;
  automation::ComponentRegistry registry;
  registry.RegisterServer(tarnix::kPelmoraProgId, tarnix::kPelmoraClassId, tarnix::kTarnixLibrary);
  const automation::Ref<automation::IDispatch> control =
      registry.CreateObject(tarnix::kPelmoraProgId);
  const int port = automation::GetProperty(*control, tarnix::dispid::kPort).ToInt32();
  std::printf("Pelmora port %d\n", port);
  return port == 25 ? 0 : 1;
}
