/*
 * Reads one password line from standard input, prompting on err and hiding the typing when
 * interactive, drops a trailing CR, then either clears the stored remote password on a blank line
 * or saves EncodePassword's result, refusing when that result is empty.
 */
#include "app/notify/remote_password_command.h"

#include <termios.h>
#include <unistd.h>

#include <istream>
#include <ostream>
#include <string>

#include "app/engine/password.h"
#include "app/engine/settings_table.h"

namespace orvantix {

namespace {

// Typing stays hidden while the scope lasts.
class EchoOff {
 public:
  EchoOff() {
    // When standard input is no terminal, tcgetattr fails, active_ stays false and the destructor
    // restores nothing.
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH discards input typed before the prompt, so it cannot become part of the password.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

int SetRemotePassword(std::istream& in, platform::settings::SettingsStore& store, std::ostream& out,
                      std::ostream& err, bool interactive) {
  std::string line;
  bool read = false;
  if (interactive) {
    err << "Remote control password: " << std::flush;
    EchoOff hidden;
    read = static_cast<bool>(std::getline(in, line));
    // Echo is still off here, so the typed Enter showed nothing; this newline moves the prompt
    // line on.
    err << '\n';
  } else {
    read = static_cast<bool>(std::getline(in, line));
  }
  if (!read) {
    err << "orvantix: no password on standard input\n";
    return 1;
  }
  // A CRLF line such as "abc\r" becomes "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();

  Settings settings(store);
  if (IsBlank(line)) {
    settings.Save(keys::kRemotePW, "");
    out << "Remote control password cleared: the console stays closed.\n";
    return 0;
  }
  const std::string stored = EncodePassword(line);
  if (stored.empty()) {
    err << "orvantix: The password contains invalid characters. Use letters A-Z, a-z and digits "
           "0-9 only.\n";
    return 1;
  }
  settings.Save(keys::kRemotePW, stored);
  out << "Remote control password stored.\n";
  return 0;
}

}  // namespace orvantix
