// The telnet remote console: a password, then a numbered menu that arms and
// disarms the watch, forces a recording and reports the status panels. One
// session at a time over the main window's listener control; no option
// negotiation, no echo, no line editing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/engine/engine.h"
#include "app/engine/remote_console.h"
#include "app/notify/login_lockout.h"
#include "platform/net/winsock.h"

namespace orvantix {

class TelnetConsole final : public RemoteConsole, public platform::net::WinsockEvents {
 public:
  // Input awaited as the password that may have no CR yet.
  static constexpr std::size_t kMaxPasswordBytes = 256;
  // After a wrong password nobody is heard for this long.
  static constexpr int kBrakeMilliseconds = 2000;

  // `brakeTimer` calls BrakeTimer_Timer when it fires; `errors` gets the
  // lines an administrator must see without a trace (a shut-out address).
  TelnetConsole(Engine& engine, const platform::capture::CaptureControl& kelvra,
                platform::net::Winsock& winsock, TimerControl& brakeTimer, const Clock& clock,
                std::ostream& errors);
  ~TelnetConsole() override;
  TelnetConsole(const TelnetConsole&) = delete;
  TelnetConsole& operator=(const TelnetConsole&) = delete;

  // 0 no session since start-up, 1 awaiting the password, 2 at the menu.
  std::int16_t TelnetState() const { return telnetState_; }

  // RemoteConsole
  void SetLocalPort(std::int32_t port) override;
  bool StartListening() override;
  void StopListening() override;

  // Events of the listener control
  void ConnectionRequest(std::int32_t requestId) override;
  void DataArrival(std::int32_t bytesTotal) override;
  void Error(std::int16_t number, std::string& description, std::int32_t scode,
             const std::string& source, const std::string& helpFile, std::int32_t helpContext,
             bool& cancelDisplay) override;
  void PeerClosed() override;

  void BrakeTimer_Timer();

 private:
  void ProcessTelnetInput(std::string& input);
  void RefusePassword();
  void EndSession();
  void Relisten();
  // The pause after a wrong password: the brake timer runs, nobody listens.
  void SetBraking(bool on);
  // One journal line when a session that was opened ends.
  void ReportSessionEnd();
  bool Listen();
  void Send(const std::string& text);
  std::string MenuText() const;
  void Trace(const std::string& step) { engine_.Trace("Telnet", step); }

  Engine& engine_;
  const platform::capture::CaptureControl& kelvra_;
  platform::net::Winsock& winsock_;
  TimerControl& brakeTimer_;
  std::ostream& errors_;
  LoginLockout lockout_;
  std::int16_t telnetState_ = 0;
  bool braking_ = false;
  std::string telnetBuffer_;
  std::string sessionPeer_;  // the address of the session in progress
};

}  // namespace orvantix
