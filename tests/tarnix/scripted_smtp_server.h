// An SMTP server on 127.0.0.1 that follows a script: a greeting (or none),
// an answer for each command line, one for the end of data. It records what
// it received. Each connection runs on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// In a greeting or reply, "\f" splits the text into writes 100 ms apart.
struct SmtpScript {
  // nullopt: the server accepts and never says a word.
  std::optional<std::string> greeting = "220 scripted ready\r\n";
  // The reply to a command line (without CR LF); "" sends nothing. The
  // default answers as an accepting server.
  std::function<std::string(const std::string& line)> reply;
  std::string endOfDataReply = "250 queued\r\n";
};

// The usual answers: HELO/mail/rcpt/rset 250, data 354, quit 221.
std::string AcceptingReply(const std::string& line);

class ScriptedSmtpServer {
 public:
  explicit ScriptedSmtpServer(SmtpScript script = {});
  ~ScriptedSmtpServer();
  ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
  ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Command lines received, in order, over all connections.
  std::vector<std::string> Commands() const;
  // Each mail's data as received, up to and without the end-of-data line.
  std::vector<std::string> Messages() const;
  int Connections() const { return connections_; }

 private:
  void AcceptLoop();
  void Serve(int fd);

  SmtpScript script_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<std::string> messages_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testsupport
