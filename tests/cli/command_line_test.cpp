/*
 * Tests the command-line parser and the built program's answers to it. Table rows check several
 * rules: switches ignore case, take a slash or two dashes, and are found anywhere inside an
 * argument. --help and --version choose an action and keep the switches already seen. An unknown
 * double-dash option becomes an error, while single-dash arguments pass through. The usage text
 * must name each switch and alias. The built binary, run by a shell without display variables,
 * must print exactly the usage or version text and exit 0, or print an error with a hint and exit
 * 2.
 */
#include "app/cli/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace orvantix::cli {
namespace {

TEST(CommandLine, ActionsSwitchesAndErrors) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    bool start;
    bool debug;
    bool noHw;
    std::string error;
  };
  const Case cases[] = {
      {{}, Action::kRun, false, false, false, ""},
      {{"/START", "/debug"}, Action::kRun, true, true, false, ""},
      {{"--start", "--NOHW"}, Action::kRun, true, false, true, ""},
      {{"--Debug", "/nohw"}, Action::kRun, false, true, true, ""},
      // The old rule stays: a switch is found anywhere in the line.
      {{"x/startx"}, Action::kRun, true, false, false, ""},
      {{"--help"}, Action::kHelp, false, false, false, ""},
      {{"/START", "--version"}, Action::kVersion, true, false, false, ""},
      {{"--bogus"}, Action::kError, false, false, false, "unknown option '--bogus'"},
      {{"--start=now"}, Action::kError, false, false, false, "unknown option '--start=now'"},
      // A single dash is not an option of ours (Qt takes "-platform").
      {{"-platform", "offscreen"}, Action::kRun, false, false, false, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = CommandLine::Parse(c.arguments);
    // Failure messages name the first argument, or "(none)" for the empty row, so a failing row
    // can be told apart.
    const std::string where = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(line.action, c.action) << where;
    EXPECT_EQ(line.switches.Start, c.start) << where;
    EXPECT_EQ(line.switches.Debug, c.debug) << where;
    EXPECT_EQ(line.switches.NoHw, c.noHw) << where;
    EXPECT_EQ(line.error, c.error) << where;
  }
}

TEST(CommandLine, UsageNamesEverySwitchAndAlias) {
  const std::string usage = UsageText("orvantix");
  for (const char* word : {"/START", "/DEBUG", "/NOHW", "/NOOVERLAY", "/NOREMOTE", "/NOMAIL",
                           "--start", "--debug", "--nohw", "--nooverlay", "--noremote",
                           "--nomail", "--help", "--version", "ORVANTIX_VIRTUAL_CAMERA",
                           "Orvantix.ini", "Exit codes"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

// The built program answers without a display and without Qt.
struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun RunProgram(const std::string& arguments) {
  // env -u drops the display variables, so the program must answer without a window system. 2>&1
  // folds standard error into the captured text, which the unknown-option case needs.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(ORVANTA_BINARY_DIR) + "/app/orvantix " + arguments +
                              " 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  // fread returns 0 at end of output, which ends the loop. Each chunk of up to 4096 bytes is
  // appended by its byte count, not as a C string.
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    run.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // A program ended by a signal, or a failed popen, leaves status -1, which matches no expected
  // status.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ProgramCommandLine, HelpVersionAndUnknownOptionExitAtOnce) {
  const ProgramRun help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, UsageText("orvantix"));

  const ProgramRun version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, VersionText("orvantix"));
  EXPECT_EQ(version.out, "orvantix " ORVANTA_VERSION "\n");

  // /START before the bad option shows that a known switch does not keep an unknown one from
  // ending the run with status 2.
  const ProgramRun wrong = RunProgram("/START --frobnicate");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out,
            "orvantix: unknown option '--frobnicate'\n"
            "Try 'orvantix --help' for more information.\n");
}

}  // namespace
}  // namespace orvantix::cli
