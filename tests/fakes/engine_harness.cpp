/*
 * Builds the engine under test on fakes inside a temporary folder. The constructor names driver 0,
 * creates the recordings folder and stores its path as the VidPath setting before any engine
 * exists. Start drops any earlier engine and commands, then wires a fresh pair to the same fakes.
 */
#include "tests/fakes/engine_harness.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"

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
  // The resize hook and event sink are pointed at the new engine, so placement and frames reach it
  // after a restart too.
  form.onResize = [this] { engine->Form_Resize(); };
  kelvra.SetEventSink(engine.get());
  return *engine;
}

std::string EngineHarness::ReadFile(const std::filesystem::path& path) const {
  return testsupport::ReadText(path);
}

}  // namespace orvantix::tests
