/*
 * Turns the argument list into one action and a set of switches. The arguments are first joined
 * with single spaces and handed whole to Switches::Parse. Then each argument that begins with "--"
 * is checked in order: --help, --version and the remote-password option end the scan with their
 * action; an alias sets its switch on top of what Switches::Parse found; any other "--" argument
 * ends the scan with kError. Arguments without the leading "--" are left to Switches::Parse alone,
 * and VersionText and UsageText build the texts printed for kVersion and kHelp.
 */
#include "app/cli/command_line.h"

#include <strings.h>

#include <array>
#include <utility>

#include "app/version.h"

namespace orvantix::cli {

namespace {

// A long option and the Switches field it turns on, held as a pointer to member so that one loop
// serves all six aliases.
struct Alias {
  const char* option;
  bool Switches::*flag;
};

constexpr std::array<Alias, 6> kAliases = {{
    {"--start", &Switches::Start},
    {"--debug", &Switches::Debug},
    {"--nohw", &Switches::NoHw},
    {"--nooverlay", &Switches::NoOverlay},
    {"--noremote", &Switches::NoRemote},
    {"--nomail", &Switches::NoMail},
}};

// Compares the whole string and ignores letter case, so "--START" and "--Start" both match
// "--start", while a prefix such as "--star" does not.
bool Same(const std::string& argument, const char* option) {
  return strcasecmp(argument.c_str(), option) == 0;
}

}  // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
  CommandLine result;
  std::string joined;
  for (const std::string& argument : arguments) {
    if (!joined.empty()) joined += ' ';
    joined += argument;
  }
  result.switches = Switches::Parse(joined);

  // The first decisive argument wins: for "--bogus --help" the unknown option returns kError
  // before --help is reached.
  for (const std::string& argument : arguments) {
    if (argument.rfind("--", 0) != 0) continue;
    if (Same(argument, "--help")) {
      result.action = Action::kHelp;
      return result;
    }
    if (Same(argument, "--version")) {
      result.action = Action::kVersion;
      return result;
    }
    // Unlike the other checks this comparison is exact, so the option matches only in the letter
    // case it is written in.
    if (argument == kSetRemotePasswordOption) {
      result.action = Action::kSetRemotePassword;
      return result;
    }
    bool known = false;
    // There is no break, so every alias is compared; known stays false only when none of them
    // matched.
    for (const Alias& alias : kAliases) {
      if (Same(argument, alias.option)) {
        result.switches.*alias.flag = true;
        known = true;
      }
    }
    if (!known) {
      result.action = Action::kError;
      result.error = "unknown option '" + argument + "'";
      return result;
    }
  }
  return result;
}

// The program name, one space, the version text and a newline.
std::string VersionText(const std::string& programName) {
  return programName + " " + version::kText + "\n";
}

std::string UsageText(const std::string& programName) {
  return "Usage: " + programName + R"( [SWITCH...]
Watches one camera, records what moves in front of it as AVI files and keeps
an HTML activity log. Without a display it runs offscreen, as a headless watch.

Switches (found anywhere in the command line, in any letter case):
  /START,     --start      switch the watch on at start-up
  /DEBUG,     --debug      append a trace to KelvraDebug.dat in $TEMP
                           (else $TMPDIR, else /tmp)
  /NOHW,      --nohw       use no camera
  /NOOVERLAY, --nooverlay  never switch the display to overlay while recording
  /NOREMOTE,  --noremote   do not open the remote console
  /NOMAIL,    --nomail     no snapshot and no notification mail
  --set-remote-password    read the remote console's password from standard
                           input, store it (a blank line clears it) and exit
  --help                   print this text and exit
  --version                print the version and exit

Environment:
  ORVANTIX_VIRTUAL_CAMERA       add a virtual camera: "scene", "scene:C,M" (C s
                                calm, M s motion), a video file or a stream URI
  ORVANTIX_VIRTUAL_CAMERA_SIZE  the virtual scene's size, WxH (default 640x480)
  ORVANTIX_VIRTUAL_AUDIO        anything but 0 adds a virtual microphone
  ORVANTIX_SAVER_DIR            the folder of screen-saver launchers
  ORVANTIX_DATA_DIR             the shipped data (log template, documentation)
  ORVANTIX_MEASURE_THREADS      threads that compress frames for the motion
                                measure, 1 to 64 (default one per core; 1 =
                                in the frame event, without workers)
  QT_QPA_PLATFORM=offscreen     run without a display (chosen when there is none)
  XDG_CONFIG_HOME, XDG_DATA_HOME  where settings and the log live

Files:
  $XDG_CONFIG_HOME/Orvantix/Orvantix.ini   settings (section CONFIG)
  $XDG_DATA_HOME/Orvantix/kelvralog.html   activity log (and its template)
  VidPath/<date>-<time>.avi                recordings

Settings without a dialog (in Orvantix.ini, section CONFIG; a headless watch
takes every setting from there, see orvantix(1)):
  RemotePort   the remote console's TCP port (default 23)
  PosLeft, PosTop, PosWidth, PosHeight   the main window's place, in twips,
                                         stored when the program ends

Exit codes:
  0  normal end (also after SIGTERM or SIGINT)
  1  the program could not run, or the password was refused
  2  bad command line

See orvantix(1) for every settings key.
)";
}

}  // namespace orvantix::cli
