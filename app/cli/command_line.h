// What the command line asks for: run the watch with its switches, or print
// the usage or the version and exit. The six switches keep their old rule
// (found anywhere in the line, in any letter case); `--start` and its
// siblings are aliases; any other `--option` is refused.
#pragma once

#include <string>
#include <vector>

#include "app/engine/switches.h"

namespace orvantix::cli {

enum class Action { kRun, kHelp, kVersion, kError };

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CommandLine {
  Action action = Action::kRun;
  Switches switches;
  std::string error;  // for kError: what was wrong, one line

  static CommandLine Parse(const std::vector<std::string>& arguments);
};

// The usage text for --help, ending with a newline.
std::string UsageText(const std::string& programName);
// "orvantix 1.0.18", ending with a newline.
std::string VersionText(const std::string& programName);

}  // namespace orvantix::cli
