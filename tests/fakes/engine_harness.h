// An engine and its menu commands wired to fakes, with their own temporary
// folder for the trace, the activity log and the recordings.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/engine/engine.h"
#include "app/ui/activity_log.h"
#include "app/ui/menu_commands.h"
#include "tests/fakes/fake_capture.h"
#include "tests/fakes/fake_form.h"
#include "tests/fakes/fake_host.h"
#include "tests/support/temp_folder.h"

namespace orvantix::tests {

using testsupport::TempFolder;

struct EngineHarness {
  TempFolder folder;
  FakeForm form;
  FakeCapture kelvra;
  MemorySettings store;
  FakeClock clock;
  FakeSystem system;
  ActivityLog log;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<MenuCommands> commands;

  EngineHarness();
  // Builds the engine and its menu commands for a command line (call again
  // to restart).
  Engine& Start(const std::string& commandLine = "");
  std::string TracePath() const { return (folder.Path() / "KelvraDebug.dat").string(); }
  std::string VidPath() const { return (folder.Path() / "videos").string() + "/"; }
  std::string ReadFile(const std::filesystem::path& path) const;
};

}  // namespace orvantix::tests
