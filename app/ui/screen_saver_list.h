// The screen savers offered by the configuration dialog: the launchers
// NAME.scr (extension in any letter case) in the screen-saver folder.
#pragma once

#include <string>
#include <vector>

namespace orvantix {

inline constexpr const char* kNoScreenSaver = "--- Do not enable a screen saver ---";

struct ScreenSaverList {
  // Combo1's entries: kNoScreenSaver first, then the names in the order the
  // folder lists them, each without its last extension.
  std::vector<std::string> entries;
  // The last entry equal to the chosen saver (letter case counts), else 0.
  int selected = 0;
};

ScreenSaverList ListScreenSavers(const std::string& folder, const std::string& saver);

}  // namespace orvantix
