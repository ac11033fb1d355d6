// Screen savers are launchers: executable files named NAME.scr (the
// extension in any letter case) that start their screen saver when run.
#pragma once

#include <string>

namespace platform::system {

// Whether the path names a screen saver by its extension.
bool IsScreenSaverFile(const std::string& path);
// The launcher the path names: the file itself, else the one in the same
// folder whose name differs only in the letter case of its extension.
// Empty when there is no such regular, executable file.
std::string FindScreenSaverLauncher(const std::string& path);

}  // namespace platform::system
