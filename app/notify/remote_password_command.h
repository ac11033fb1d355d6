// `orvantix --set-remote-password`: reads the remote-console password from
// standard input, checks it as the configuration dialog does and stores its
// scrambled form, so that a headless installation can open the console.
#pragma once

#include <iosfwd>

#include "platform/settings/settings_store.h"

namespace orvantix {

// Reads one line (without its line end). Letters and digits are stored; a
// blank line clears the password; anything else is refused. `interactive`
// prompts on `err` and hides the typing on the terminal. Returns the exit
// code: 0 stored or cleared, 1 refused or nothing to read.
int SetRemotePassword(std::istream& in, platform::settings::SettingsStore& store, std::ostream& out,
                      std::ostream& err, bool interactive);

}  // namespace orvantix
