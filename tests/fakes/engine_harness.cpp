#include "tests/fakes/engine_harness.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvantix::tests {

EngineHarness::EngineHarness() : log(folder.Path()) {
  kelvra.names[0] = "Test camera";
  std::filesystem::create_directories(folder.Path() / "videos");
  store.SaveSetting("Orvantix", "CONFIG", "VidPath", VidPath());
}

Engine& EngineHarness::Start(const std::string& commandLine) {
  EngineOptions options;
  options.traceFilePath = TracePath();
  options.defaultVidPath = VidPath();
  commands.reset();
  engine.reset();
  engine = std::make_unique<Engine>(form, kelvra, store, clock, system, log,
                                    Switches::Parse(commandLine), options);
  HelpTargets help;
  help.documentationFolder = folder.Path();
  commands = std::make_unique<MenuCommands>(*engine, form, kelvra, store, system, log, help);
  form.onResize = [this] { engine->Form_Resize(); };
  kelvra.SetEventSink(engine.get());
  return *engine;
}

std::string EngineHarness::ReadFile(const std::filesystem::path& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace orvantix::tests
