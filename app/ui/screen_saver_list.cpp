/*
 * Builds the dialog's screen-saver choices by scanning one folder for .scr files and marking the
 * one equal to the saved choice.
 */
#include "app/ui/screen_saver_list.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

namespace orvantix {

namespace {

namespace fs = std::filesystem;

bool IsScreenSaverName(const std::string& name) {
  constexpr std::size_t kExtension = 4;  // ".scr"
  // Longer than four, so a bare ".scr" is refused; "Bubbles.SCR" passes.
  return name.size() > kExtension &&
         ::strcasecmp(name.c_str() + name.size() - kExtension, ".scr") == 0;
}

}  // namespace

ScreenSaverList ListScreenSavers(const std::string& folder, const std::string& saver) {
  ScreenSaverList list;
  list.entries.push_back(kNoScreenSaver);
  if (folder.empty()) return list;
  std::error_code ec;
  // An open or step error ends the scan, keeping what was gathered.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!IsScreenSaverName(name) || !it->is_regular_file(typeError)) continue;
    list.entries.push_back(name.substr(0, name.rfind('.')));
    // A later match overwrites, so the last equal name wins.
    if (list.entries.back() == saver) list.selected = static_cast<int>(list.entries.size()) - 1;
  }
  return list;
}

}  // namespace orvantix
