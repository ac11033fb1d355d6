// The socket side of the control: connect, notifications, reply waits,
// sending in chunks, closing.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/net/host_resolver.h"
#include "platform/net/socket_errors.h"
#include "platform/window/message_pump.h"
#include "tarnix/mime/smtp_reply.h"
#include "tarnix/pelmora.h"

namespace tarnix {

namespace net = platform::net;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kReplyPoll = std::chrono::milliseconds(1);
constexpr int kWriteSpacePollMs = 3;
constexpr auto kQuitReplyWait = std::chrono::seconds(5);
constexpr std::size_t kReadSize = 1024;
constexpr std::int32_t kDefaultChunkSize = 4096;
// The send buffer grows with the connection (up to megabytes on loopback);
// pieces and blocks stay this small so memory stays near one block.
constexpr std::int32_t kMaxChunkSize = 65536;
constexpr int kErrorBadAddress = 10049;

std::string ErrorText(int number) {
  if (number == PelmoraError_InvalidResponse) return "Invalid Server Response.";
  return std::string(net::SocketErrorText(number));
}

}  // namespace

void Pelmora::Unhook() {
  const int slot = module_.hookTable.FindHookSlot(window_.Hwnd());
  if (slot >= 0) module_.hookTable.UnhookWindow(slot);
}

void Pelmora::Connect() {
  if (connected_ || HasSocket()) {
    CloseConnection();
    Raise(PelmoraError_AlreadyConnected, "Already connected to a server");
  }
  if (props_.server.empty()) Raise(PelmoraError_NoServerSpecified, "No server specified");

  lastReply_.clear();
  partialReply_.clear();
  sending_ = false;
  abortRequested_ = false;
  heloDone_ = false;
  mailInProgress_ = false;
  Unhook();
  platform::window::PumpMessages();
  // Nothing to start on this platform; the flag keeps the close bookkeeping.
  socketsStarted_ = true;
  RaiseStatusChange(PelmoraStatus_Connecting);

  const std::optional<std::uint32_t> address = net::ResolveHostV4(props_.server);
  if (!address) {
    RaiseError(net::kErrorHostNotFound, ErrorText(net::kErrorHostNotFound), "");
    return;
  }
  // A port that does not fit the address record would reach another port.
  if (props_.port < 1 || props_.port > 65535) {
    RaiseError(kErrorBadAddress, ErrorText(kErrorBadAddress), "");
    return;
  }
  auto socket = std::make_unique<net::AsyncSocket>();
  if (const int error = socket->Create(); error != 0) {
    RaiseError(error, ErrorText(error), "");
    return;
  }
  const int slot = module_.hookTable.FreeSlot();
  if (slot < 0) {
    RaiseError(10055, ErrorText(10055), "");
    return;
  }
  module_.hookTable.HookWindow(window_.Hwnd(), slot, this);
  int error = socket->Select(window_.Hwnd(), kSocketNotify, net::kAllEvents);
  if (error == 0) error = socket->SetHardClose();
  if (error == 0) {
    error = socket->Connect(*address, static_cast<std::uint16_t>(props_.port));
    if (error == net::kErrorWouldBlock) {
      const int buffer = socket->SendBufferSize();
      chunkSize_ = buffer < 1 ? kDefaultChunkSize : std::min(buffer, kMaxChunkSize);
      socket_ = std::move(socket);
      return;
    }
  }
  socket.reset();
  Unhook();
  RaiseError(error, ErrorText(error), "");
}

void Pelmora::OnSocketEvent(std::uintptr_t socket, std::uint16_t event, int error) {
  // A notification of an earlier connection is stale.
  if (!socket_ || socket != socket_->Handle()) return;
  const automation::Ref<Pelmora> keepAlive = automation::Ref<Pelmora>::Share(this);
  if (error != 0) {
    errorReported_ = true;
    RaiseError(error, ErrorText(error), lastReply_);
    CloseConnection();
    return;
  }
  switch (event) {
    case net::kEventClose:
      // What came of an unfinished reply is still worth reporting.
      if (lastReply_.empty()) lastReply_ = partialReply_;
      CloseConnection();
      break;
    case net::kEventConnect: {
      const std::string code = WaitForReply();
      if (errorReported_ || abortRequested_) {
        errorReported_ = false;
        return;
      }
      if (code != "220") {
        RaiseError(PelmoraError_InvalidResponse, "Invalid Server Response.", lastReply_);
        Disconnect();
        return;
      }
      // Set before the event: a handler that sends and disconnects at once
      // must see a connected control and cause Disconnected.
      connected_ = true;
      const net::AsyncSocket* const connection = socket_.get();
      RaiseConnected();
      if (socket_.get() == connection) RaiseStatusChange(PelmoraStatus_Connected);
      break;
    }
    case net::kEventRead:
      ReadReply();
      break;
    case net::kEventWrite:
      writeReady_ = true;
      break;
    default:
      break;
  }
}

void Pelmora::ReadReply() {
  char buffer[kReadSize];
  int error = 0;
  const std::ptrdiff_t got = socket_->Receive(buffer, sizeof buffer, &error);
  if (got < 0) {
    if (error == net::kErrorWouldBlock) return;
    if (errorReported_) {
      errorReported_ = false;
    } else {
      RaiseError(error, ErrorText(error), lastReply_);
    }
    return;
  }
  partialReply_.append(buffer, static_cast<std::size_t>(got));
  // Replies of several lines count once their last line has come.
  if (IsCompleteReply(partialReply_)) {
    lastReply_ = std::move(partialReply_);
    partialReply_.clear();
  }
}

std::string Pelmora::WaitForReply() {
  const Clock::time_point start = Clock::now();
  const auto limit = std::chrono::seconds(props_.timeout);
  for (;;) {
    if (!socket_) return "";
    std::this_thread::sleep_for(kReplyPoll);
    if (Clock::now() - start > limit) {
      if (errorReported_) {
        errorReported_ = false;
      } else {
        errorReported_ = true;
        RaiseError(net::kErrorTimedOut, ErrorText(net::kErrorTimedOut), lastReply_);
      }
      CloseConnection();
      return "";
    }
    platform::window::PumpMessages();
    if (!lastReply_.empty()) return ReplyCode(lastReply_);
  }
}

int Pelmora::SendPiece(std::string_view piece) {
  // A non-blocking send may take part of a piece; the rest follows once
  // there is room.
  while (!piece.empty()) {
    if (!socket_) return -1;
    writeReady_ = false;
    int error = 0;
    const std::ptrdiff_t taken = socket_->Send(piece.data(), piece.size(), &error);
    if (taken >= 0) {
      piece.remove_prefix(static_cast<std::size_t>(taken));
      continue;
    }
    if (error != net::kErrorWouldBlock) {
      // Nobody else would report it, and the mail must end in an event.
      if (!errorReported_) {
        errorReported_ = true;
        RaiseError(error, ErrorText(error), lastReply_);
      }
      CloseConnection();
      return -1;
    }
    while (!writeReady_) {
      platform::window::PumpMessages();
      if (errorReported_ || abortRequested_ || !socket_) return -1;
      socket_->WaitWritable(kWriteSpacePollMs);
    }
  }
  return 0;
}

int Pelmora::SendText(std::string_view text) {
  sending_ = true;
  struct ClearSending {
    bool& flag;
    ~ClearSending() { flag = false; }
  } clearSending{sending_};
  const auto chunk = static_cast<std::size_t>(chunkSize_ > 0 ? chunkSize_ : kDefaultChunkSize);
  while (text.size() > chunk) {
    if (errorReported_ || abortRequested_) return -1;
    if (SendPiece(text.substr(0, chunk)) != 0) return -1;
    text.remove_prefix(chunk);
  }
  if (!text.empty() && SendPiece(text) != 0) return -1;
  return abortRequested_ ? -1 : 0;
}

void Pelmora::CloseConnection() {
  const bool hadSocket = HasSocket();
  // Out of the member first: handlers of the events below see no socket.
  std::unique_ptr<net::AsyncSocket> socket = std::move(socket_);
  socket.reset();
  Unhook();
  if (hadSocket) {
    writeReady_ = false;
    heloDone_ = false;
    mailInProgress_ = false;
    partialReply_.clear();
    if (connected_) {
      connected_ = false;
      RaiseDisconnected();
    }
    RaiseStatusChange(PelmoraStatus_Closed);
  }
  socketsStarted_ = false;
}

void Pelmora::Disconnect() {
  if (!socket_) return;
  if (sending_ || mailInProgress_) {
    abortRequested_ = true;
    CloseConnection();
    return;
  }
  RaiseStatusChange(PelmoraStatus_Closing);
  lastReply_.clear();
  partialReply_.clear();
  SendText("quit\r\n");
  if (socket_) {
    WaitForReply();
    const Clock::time_point start = Clock::now();
    while (lastReply_.empty() && socket_) {
      if (Clock::now() - start > kQuitReplyWait) {
        RaiseError(net::kErrorTimedOut, ErrorText(net::kErrorTimedOut), lastReply_);
        break;
      }
      platform::window::PumpMessages();
      std::this_thread::sleep_for(kReplyPoll);
    }
  }
  CloseConnection();
}

}  // namespace tarnix
