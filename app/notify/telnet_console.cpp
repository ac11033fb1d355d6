/*
 * Runs a one-session telnet console over a single listener control. ConnectionRequest accepts a
 * peer unless LoginLockout has shut it out, sends the banner and enters state 1; DataArrival
 * collects bytes and hands ProcessTelnetInput either the text before the first CR (state 1) or
 * each arrival whole (state 2). A wrong password records a failure, starts the brake timer and
 * ends the session, and nobody listens until BrakeTimer_Timer ticks. Menu exit, error and peer
 * close all close the socket, write one journal line and listen again.
 */
#include "app/notify/telnet_console.h"

#include <ostream>

#include "app/engine/state_words.h"
#include "app/version.h"

namespace orvantix {

namespace {

constexpr const char* kCrLf = "\r\n";
const std::string kRule(50, '-');
constexpr const char* kMenuTitle = "Main Menu                          ";
// The state word is padded to this width so that it ends at the same column after kMenuTitle.
constexpr std::size_t kStatusField = 15;
constexpr const char* kMenuItems[] = {
    "1 - Start (-> STANDBY)",
    "2 - Stop (-> OFF)",
    "3 - Start recording now (-> RECORDING)",
    "4 - Mail a snapshot (-> MAILING)",
    "5 - Status information",
    "9 - Exit",
};
constexpr const char* kNotice[] = {
    "Remote control of the Orvanta surveillance program.",
    "Authorised operators only.",
    "Copyright (C) the Orvanta developers.",
};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For example "  OFF " gives first 2 and last 4, so the length is 3 and the result is "OFF".
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Right-aligned in its field; a longer text whole.
std::string StatusField(const std::string& text) {
  if (text.size() >= kStatusField) return text;
  // For example "OFF", 3 characters, gets 12 spaces in front, filling 15.
  return std::string(kStatusField - text.size(), ' ') + text;
}

std::string Banner() {
  std::string text =
      kCrLf + kRule + kCrLf + Engine::kTitle + kCrLf + "Version " + version::kShortText + kCrLf;
  for (std::size_t i = 0; i < std::size(kNotice); ++i) {
    if (i > 0) text += kCrLf;
    text += kNotice[i];
  }
  // No line break after the prompt, so the client's typing follows it on the same line.
  return text + kCrLf + kRule + kCrLf + kCrLf + "Password: ";
}

std::string Framed(const std::string& message) { return kCrLf + message + kCrLf; }

}  // namespace

TelnetConsole::TelnetConsole(Engine& engine, const platform::capture::CaptureControl& kelvra,
                             platform::net::Winsock& winsock, TimerControl& brakeTimer,
                             const Clock& clock, std::ostream& errors)
    : engine_(engine),
      kelvra_(kelvra),
      winsock_(winsock),
      brakeTimer_(brakeTimer),
      errors_(errors),
      lockout_(clock) {
  // The brake starts off, so the timer is stopped whatever state it was created in.
  SetBraking(false);
  brakeTimer_.SetInterval(kBrakeMilliseconds);
  winsock_.SetEventSink(this);
}

TelnetConsole::~TelnetConsole() {
  // The sink is detached first, so no listener event reaches a console that is being destroyed.
  winsock_.SetEventSink(nullptr);
  SetBraking(false);
}

void TelnetConsole::SetLocalPort(std::int32_t port) { winsock_.SetLocalPort(port); }

bool TelnetConsole::StartListening() {
  if (winsock_.State() != platform::net::kStateClosed) return true;
  // An explicit start overrides a pending brake: listening begins now instead of at the timer's
  // tick.
  SetBraking(false);
  return Listen();
}

void TelnetConsole::StopListening() {
  SetBraking(false);
  if (winsock_.State() != platform::net::kStateClosed) winsock_.Close();
}

void TelnetConsole::ConnectionRequest(std::int32_t requestId) {
  Trace("Connection Request");
  // The same control that listened accepts the request, so while a session lasts no further
  // request is listened for.
  if (winsock_.State() != platform::net::kStateClosed) winsock_.Close();
  winsock_.Accept(requestId);
  const std::string peer = winsock_.RemoteHostIP();
  // The address is known only after Accept; a shut-out peer is closed before any banner and
  // listening resumes.
  if (lockout_.IsLockedOut(peer)) {
    Trace("Refused " + peer + ": too many wrong passwords");
    winsock_.Close();
    Relisten();
    return;
  }
  sessionPeer_ = peer;
  engine_.Report("remote console opened: " + peer);
  Send(Banner());
  telnetBuffer_.clear();
  // Clearing the buffer keeps leftovers of an earlier session out of the password.
  telnetState_ = 1;
}

void TelnetConsole::ReportSessionEnd() {
  if (sessionPeer_.empty()) return;
  engine_.Report("remote console closed: " + sessionPeer_);
  sessionPeer_.clear();
}

void TelnetConsole::DataArrival(std::int32_t /*bytesTotal*/) {
  Trace("Data Arrival");
  std::string text;
  winsock_.GetData(text);
  telnetBuffer_ += text;
  const auto cr = telnetBuffer_.find('\r');
  // In state 1 bytes pile up over several events until a CR comes; whatever follows the first CR
  // is dropped with the buffer.
  if (telnetState_ == 1 && cr != std::string::npos) {
    std::string line = telnetBuffer_.substr(0, cr);
    ProcessTelnetInput(line);
    telnetBuffer_.clear();
  } else if (telnetState_ == 2) {
    std::string input = telnetBuffer_;
    ProcessTelnetInput(input);
    telnetBuffer_.clear();
  } else if (telnetState_ == 1 && telnetBuffer_.size() > kMaxPasswordBytes) {
    // A client must not grow the buffer without end.
    telnetBuffer_.clear();
    RefusePassword();
  }
}

void TelnetConsole::ProcessTelnetInput(std::string& input) {
  Trace("Process Telnet Input");
  // The status before the command takes effect.
  const std::string menuText = MenuText();

  if (telnetState_ == 1) {
    // An empty password is no password: it never opens the menu.
    const std::string& password = engine_.State().RemotePW;
    // The comparison is exact, so a password with a trailing space fails.
    if (!password.empty() && input == password) {
      Send(menuText);
      telnetState_ = 2;
    } else {
      RefusePassword();
    }
    return;
  }
  // In state 0 there is no session, and input is ignored.
  if (telnetState_ != 2) return;

  // Every input, unknown ones too, redraws the menu first; any reply is framed after it.
  Send(menuText);
  const EngineState& state = engine_.State();
  const RecordingCycle& cycle = engine_.Cycle();
  std::string message;
  if (input == "1") {
    if (cycle.Armed()) {
      message = "The program is already STANDBY.";
    } else if (!engine_.Status().cameraReady) {
      // The menu cannot arm a watch without a camera; neither can we.
      message = "The program cannot be started: no camera.";
    } else {
      engine_.StartStop();
      if (cycle.Armed()) {
        message = "The program is now STANDBY.";
      } else {
        // When arming fails, the trimmed status message gives the reason: a message of " no space
        // " becomes "The program is still OFF: no space."
        const std::string why = Trim(engine_.Status().message);
        message =
            why.empty() ? "The program is still OFF." : "The program is still OFF: " + why + ".";
      }
    }
  } else if (input == "2") {
    if (cycle.Armed()) {
      engine_.StartStop();
      message = "The program is now OFF.";
    } else {
      message = "The program is already OFF.";
    }
  } else if (input == "3") {
    if (!cycle.Armed()) {
      message = "The program is not STANDBY.";
    } else if (kelvra_.IsCapturing()) {
      message = "Program is already capturing. Please wait.";
    } else {
      engine_.ForceRecording();
      message = "Capturing process started";
    }
  } else if (input == "4") {
    if (!cycle.Armed()) {
      message = "The program is not STANDBY.";
    } else if (kelvra_.IsCapturing()) {
      message = "Program is already capturing. Please wait.";
    } else if (Trim(state.EMail).empty()) {
      message = "No E-Mail address specified.";
    } else {
      message = "This function is not yet available";
    }
  } else if (input == "5") {
    // The status lines follow the menu unframed, one per field of the same WatchStatus.
    Send(std::string("PROGRAM STATUS") + kCrLf);
    const WatchStatus status = engine_.Status();
    Send("Image data  : " + status.deviationText + kCrLf);
    Send("Pgm Status  : " + status.stateWord + kCrLf);
    Send("Base Refresh: " + status.refreshText + kCrLf);
    Send("Time to go  : " + status.stopInText + kCrLf);
    Send("Timestamp   : " + status.message + kCrLf);
  } else if (input == "9") {
    Send(Framed("Bye..."));
    // "Bye..." is sent before EndSession, whose message pump lets it leave before the close.
    EndSession();
  }
  if (!message.empty()) Send(Framed(message));
}

// One attempt per connection; the brake and the count make guessing slow.
void TelnetConsole::RefusePassword() {
  const std::string peer = winsock_.RemoteHostIP();
  // RecordFailure is true when this failure brings the lockout, and only then is the
  // administrator's line written.
  if (lockout_.RecordFailure(peer)) {
    Trace("Locked out " + peer + ": too many wrong passwords");
    errors_ << "orvantix: remote console: " << LoginLockout::kMaxFailures
            << " wrong passwords from " << peer << ", refused for "
            << LoginLockout::kLockout.count() << " minutes\n";
  }
  Send(Framed("Password is not correct."));
  brakeTimer_.SetInterval(kBrakeMilliseconds);
  SetBraking(true);
  // One attempt per connection: even the first wrong password ends the session.
  EndSession();
}

void TelnetConsole::EndSession() {
  // Let the queued text leave before the close.
  engine_.PumpMessages();
  std::string description;
  bool cancelDisplay = false;
  // Ending goes through the error handler with empty arguments, so exit, refusal and errors share
  // the close, the journal line and the relisten.
  Error(0, description, 0, "", "", 0, cancelDisplay);
}

void TelnetConsole::Error(std::int16_t /*number*/, std::string& /*description*/,
                          std::int32_t /*scode*/, const std::string& /*source*/,
                          const std::string& /*helpFile*/, std::int32_t /*helpContext*/,
                          bool& /*cancelDisplay*/) {
  Trace("Winsock Error");
  // The arguments are ignored; every error ends the session the same way.
  winsock_.Close();
  ReportSessionEnd();
  Relisten();
}

// Without this, a client that just goes away would leave nobody listening
// until the program starts again.
void TelnetConsole::PeerClosed() {
  Trace("Peer Closed");
  winsock_.Close();
  ReportSessionEnd();
  Relisten();
}

void TelnetConsole::SetBraking(bool on) {
  braking_ = on;
  brakeTimer_.SetEnabled(on);
}

void TelnetConsole::BrakeTimer_Timer() {
  SetBraking(false);
  // Listening happens only on a closed control, so a socket opened meanwhile, for instance by
  // StartListening, is left alone.
  if (winsock_.State() == platform::net::kStateClosed) Listen();
}

void TelnetConsole::Relisten() {
  if (braking_) return;  // the brake's tick listens
  Listen();
}

bool TelnetConsole::Listen() {
  try {
    // A failure, such as a port already in use, is traced, written to errors and reported to the
    // engine; nothing here retries.
    winsock_.Listen();
    return true;
  } catch (const platform::net::WinsockError& error) {
    Trace(std::string("Listen failed on port ") + std::to_string(winsock_.LocalPort()) + ": " +
          error.what());
    errors_ << "orvantix: remote control unavailable: port " << winsock_.LocalPort() << ": "
            << error.what() << '\n';
    engine_.RemoteConsoleUnavailable();
    return false;
  }
}

void TelnetConsole::Send(const std::string& text) {
  try {
    winsock_.SendData(text);
  } catch (const platform::net::WinsockError& error) {
    // The connection is gone; its own event ends the session.
    Trace(std::string("Send failed: ") + error.what());
  }
}

std::string TelnetConsole::MenuText() const {
  // "\x1b[2J" is the ANSI sequence that clears the terminal, so each menu is drawn on an empty
  // screen.
  std::string text = "\x1b[2J" + kRule + kCrLf + kMenuTitle +
                     StatusField(Trim(engine_.Status().stateWord)) + kCrLf + kRule + kCrLf;
  for (const char* item : kMenuItems) text += std::string(item) + kCrLf;
  return text + kCrLf;
}

}  // namespace orvantix
