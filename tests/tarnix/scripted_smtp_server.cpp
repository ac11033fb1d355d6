/*
 * Runs a loopback SMTP server for tests. The constructor binds a kernel-chosen port and starts an
 * acceptor thread, and that thread starts one worker thread per connection. Each worker splits
 * input into CRLF lines and asks the script for each reply. After a DATA line is answered with
 * 354, the worker collects the body up to the lone "." line. Commands and bodies are appended
 * under mutex_. Closing the stop pipe's write end wakes every poll and ends all the loops.
 */
#include "tests/tarnix/scripted_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

// Each byte is cast to unsigned char before tolower, because passing a negative char value to
// tolower is undefined behaviour.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// send may write only part of the text, so this loops until all of it is sent. It gives up
// silently on an error or a closed peer. MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE
// in the test process.
void SendRaw(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Splits the text at each '\f'. For "220 a\fb" it sends "220 a", sleeps 100 ms, then sends "b".
// With no '\f' left, cut is npos, and substr clamps the count to the rest of the text. An empty
// text sends nothing.
void SendAll(int fd, const std::string& text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = text.find('\f', start);
    SendRaw(fd, text.substr(start, cut - start));
    if (cut == std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    start = cut + 1;
  }
}

}  // namespace

std::string AcceptingReply(const std::string& line) {
  const std::string lower = Lower(line);
  // The commands match case-insensitively by prefix only, so any line starting with those letters
  // gets that reply.
  if (lower.starts_with("data")) return "354 go ahead\r\n";
  if (lower.starts_with("quit")) return "221 bye\r\n";
  return "250 ok\r\n";
}

ScriptedSmtpServer::ScriptedSmtpServer(SmtpScript script) : script_(std::move(script)) {
  if (!script_.reply) script_.reply = &AcceptingReply;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address is zeroed, so its port is 0 and bind takes any free port; getsockname then reads
  // back the chosen one.
  socklen_t size = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      ::pipe(stopPipe_) != 0) {
    throw std::runtime_error("scripted server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, after every field it reads has been set.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Closing the write end makes the read end report end-of-file to every poll. The acceptor is
// joined first because it appends to workers_; once it has stopped, that vector no longer changes
// while it is walked.
ScriptedSmtpServer::~ScriptedSmtpServer() {
  ::close(stopPipe_[1]);
  acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  ::close(stopPipe_[0]);
  ::close(listenFd_);
}

std::vector<std::string> ScriptedSmtpServer::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<std::string> ScriptedSmtpServer::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void ScriptedSmtpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // The stop pipe is checked before accept, so connections still queued at shutdown are never
    // served.
    if (fds[1].revents != 0) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void ScriptedSmtpServer::Serve(int fd) {
  if (script_.greeting) SendAll(fd, *script_.greeting);
  std::string buffer;
  bool inData = false;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Stop ends the worker only when the client has nothing readable, so input already waiting is
    // still handled first.
    if (fds[1].revents != 0 && fds[0].revents == 0) break;
    char chunk[65536];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(got));
    for (;;) {
      if (inData) {
        // The end of data is a line of its own holding ".".
        std::size_t end = buffer.starts_with(".\r\n") ? 0 : buffer.find("\r\n.\r\n");
        if (end == std::string::npos) break;
        // For "Hi\r\n.\r\nQUIT\r\n", end is 2 and dataEnd is 4, so the message is "Hi\r\n".
        // Erasing 7 bytes then leaves "QUIT\r\n" for the command parser. A body that starts with
        // ".\r\n" is recorded as empty.
        const std::size_t dataEnd = end == 0 ? 0 : end + 2;
        {
          std::lock_guard lock(mutex_);
          messages_.push_back(buffer.substr(0, dataEnd));
        }
        buffer.erase(0, dataEnd + 3);
        inData = false;
        SendAll(fd, script_.endOfDataReply);
        // Any pipelined commands left in the buffer are parsed before reading more.
        continue;
      }
      const std::size_t lineEnd = buffer.find("\r\n");
      if (lineEnd == std::string::npos) break;
      const std::string line = buffer.substr(0, lineEnd);
      buffer.erase(0, lineEnd + 2);
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
      }
      const std::string answer = script_.reply(line);
      // Data mode starts only if the script accepted DATA with 354; a refusal keeps the worker
      // reading command lines.
      if (Lower(line).starts_with("data") && answer.starts_with("354")) inData = true;
      SendAll(fd, answer);
    }
  }
  ::close(fd);
}

}  // namespace testsupport
