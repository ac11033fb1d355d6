// One SMTP mail transaction over the open connection: envelope, header,
// body, attachments in base64 blocks, end of data.
#include <cstdint>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/automation/automation_error.h"
#include "platform/system/file_reader.h"
#include "platform/window/message_pump.h"
#include "tarnix/mime/base64.h"
#include "tarnix/mime/body_charset.h"
#include "tarnix/mime/boundary.h"
#include "tarnix/mime/date_header.h"
#include "tarnix/mime/dot_stuffer.h"
#include "tarnix/mime/message_layout.h"
#include "tarnix/mime/quoted_printable.h"
#include "tarnix/pelmora.h"

namespace tarnix {

using automation::AutomationError;

namespace {

constexpr const char* kSource = "Tarnix.Pelmora";
// The automation run-time error for a file that cannot be read.
constexpr std::int32_t kFileAccessError = 75;

// Attachments are read in blocks as they are sent; a file over this fails
// the mail.
constexpr std::uint64_t kMaxAttachmentBytes = 64 << 20;

[[noreturn]] void FileFailure(const std::string& path, const std::error_code& error) {
  throw AutomationError(kFileAccessError, kSource,
                        "Path/File access error: " + path + ": " + error.message());
}

struct OpenAttachment {
  AttachmentEntry entry;
  platform::system::FileReader file;
};

// Every attachment opened before the mail begins, so that the sizes counted
// for the progress are the ones sent. A missing file is skipped, and so is
// a folder, FIFO or device: none is an attachment. One that cannot be read
// fails the mail.
std::vector<OpenAttachment> OpenAttachments(const std::vector<std::string>& entries) {
  std::vector<OpenAttachment> opened;
  for (const std::string& entry : entries) {
    OpenAttachment attachment{ParseAttachmentEntry(entry), {}};
    const std::error_code error = attachment.file.Open(attachment.entry.path, kMaxAttachmentBytes);
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
        error == platform::system::FileReadErrc::kNotRegularFile)
      continue;
    if (error) FileFailure(attachment.entry.path, error);
    opened.push_back(std::move(attachment));
  }
  return opened;
}

std::string HeloDomain(const std::string& sender) {
  const std::size_t at = sender.rfind('@');
  return at == std::string::npos ? sender : sender.substr(at + 1);
}

bool Accepted(const std::string& code) { return code == "250" || code == "251"; }

bool FailsTheMail(const std::string& code) {
  return code.empty() || code == "500" || code == "501" || code == "421";
}

}  // namespace

void Pelmora::SendMail() {
  try {
    RunSendMail();
  } catch (const AutomationError&) {
    CloseConnection();
    platform::window::PumpMessages();
    throw;
  } catch (const std::exception& e) {
    CloseConnection();
    platform::window::PumpMessages();
    throw AutomationError(kFileAccessError, kSource, e.what());
  }
}

std::optional<std::string> Pelmora::Command(const std::string& line) {
  lastReply_.clear();
  partialReply_.clear();
  if (SendText(SingleLine(line) + "\r\n") == -1 || abortRequested_) {
    errorReported_ = false;
    return std::nullopt;
  }
  std::string code = WaitForReply();
  if (errorReported_ || abortRequested_) {
    errorReported_ = false;
    return std::nullopt;
  }
  return code;
}

bool Pelmora::SendData(DotStuffer& stuffer, std::string_view text) {
  if (SendText(stuffer.Stuff(text)) == -1 || abortRequested_) {
    errorReported_ = false;
    return false;
  }
  return true;
}

void Pelmora::ProtocolFailure() {
  RaiseError(PelmoraError_InvalidResponse, "Invalid Server Response.", lastReply_);
  mailInProgress_ = false;
  Disconnect();
}

void Pelmora::RunSendMail() {
  if (!socket_) {
    CloseConnection();
    Raise(PelmoraError_NotConnected, "Not connected to a server");
  }
  const std::string boundary = MakeBoundary();
  // Copies: handlers that run during the waits may change the properties.
  Properties props = props_;
  // A text body goes in the charset its header names.
  const bool quotedPrintable = IsQuotedPrintableType(props.messageMimeType);
  std::string charset = kLatin1;
  if (quotedPrintable) {
    BodyText text = ToBodyCharset(props.messageBody);
    props.messageBody = std::move(text.bytes);
    charset = std::move(text.charset);
  }
  const std::vector<std::string> attachments = SplitList(props.attachments);
  if (props.senderEmailAddress.empty()) {
    CloseConnection();
    Raise(PelmoraError_NoSenderEmailSpecified, "No sender email address specified");
  }
  std::vector<std::string> to = SplitList(props.recipients);
  std::vector<std::string> cc = SplitList(props.recipientsCC);
  if (to.empty() && cc.empty()) {
    CloseConnection();
    Raise(PelmoraError_NoRecipientsSpecified, "No Recipients specified");
  }
  const Envelope envelope = ApplyEnvelopeLimit(std::move(to), std::move(cc));

  std::vector<OpenAttachment> files = OpenAttachments(attachments);
  std::int64_t total = 0;
  for (const OpenAttachment& attachment : files)
    total += static_cast<std::int64_t>(attachment.file.Size());
  const bool hasAttachments = total > 0;
  const std::size_t piece = BodyPieceSize(static_cast<std::size_t>(chunkSize_));
  const std::size_t block = AttachmentBlockSize(static_cast<std::size_t>(chunkSize_));
  total += static_cast<std::int64_t>(props.messageBody.size());
  mailInProgress_ = true;

  if (!heloDone_) {
    const auto code = Command("HELO " + HeloDomain(props.senderEmailAddress));
    if (!code) return;
    if (*code != "250") return ProtocolFailure();
    heloDone_ = true;
  }
  const auto fromCode = Command("mail from: " + props.senderEmailAddress);
  if (!fromCode) return;
  if (*fromCode != "250") return ProtocolFailure();

  HeaderFields header;
  for (int list = 0; list < 2; ++list) {
    const std::vector<std::string>& addresses = list == 0 ? envelope.to : envelope.cc;
    std::vector<std::string>& offered = list == 0 ? header.to : header.cc;
    for (const std::string& address : addresses) {
      // Listed before it is offered: a refused address still shows.
      offered.push_back(address);
      const auto code = Command("rcpt to: " + address);
      if (!code) return;
      if (Accepted(*code)) continue;
      if (FailsTheMail(*code)) return ProtocolFailure();
      const bool reset = RaiseInvalidRecipient(address, lastReply_);
      platform::window::PumpMessages();
      if (reset) {
        // The client gives this mail up; the connection stays usable.
        const auto resetCode = Command("rset");
        if (!resetCode) return;
        if (*resetCode != "250") return ProtocolFailure();
        lastReply_.clear();
        mailInProgress_ = false;
        return;
      }
    }
  }

  const auto dataCode = Command("data");
  if (!dataCode) return;
  if (*dataCode != "354") return ProtocolFailure();

  header.senderName = props.senderName;
  header.senderAddress = props.senderEmailAddress;
  header.replyTo = props.replyEmailAddress;
  header.subject = props.messageSubject;
  header.date = DateHeaderText(std::time(nullptr));
  header.mimeType = props.messageMimeType;
  header.charset = charset;
  if (hasAttachments) header.boundary = boundary;
  DotStuffer stuffer;
  lastReply_.clear();
  if (!SendData(stuffer, HeaderBlock(header) + "\r\n")) return;

  // The header promises quoted-printable for text types, so the body is
  // encoded; progress counts the body's own characters.
  QuotedPrintableEncoder encoder;
  const std::string lineEnd = hasAttachments ? "\r\n\r\n" : "\r\n";
  const std::string& body = props.messageBody;
  std::int64_t sent = 0;
  std::size_t offset = 0;
  do {
    const std::string_view part = std::string_view(body).substr(offset, piece);
    offset += part.size();
    std::string wire = quotedPrintable ? encoder.Encode(part) : std::string(part);
    if (offset >= body.size()) {
      if (quotedPrintable) wire += encoder.Finish();
      wire += lineEnd;
    }
    if (!SendData(stuffer, wire)) return;
    sent += static_cast<std::int64_t>(part.size());
    RaiseMessageProgress(sent, total, "");
    platform::window::PumpMessages();
  } while (offset < body.size());

  if (hasAttachments) {
    std::string bytes;
    for (OpenAttachment& open : files) {
      const AttachmentEntry& attachment = open.entry;
      if (!SendData(stuffer, AttachmentHeader(attachment.path, attachment.type, boundary))) return;
      const auto length = static_cast<std::int64_t>(open.file.Size());
      std::int64_t left = length;
      do {
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(block)));
        bytes.resize(count);
        std::size_t got = 0;
        if (const std::error_code error = open.file.Read(bytes.data(), count, got)) {
          FileFailure(attachment.path, error);
        }
        // Cut short since it was opened.
        if (got < count) FileFailure(attachment.path, std::make_error_code(std::errc::io_error));
        left -= static_cast<std::int64_t>(count);
        std::string wire = EncodeBase64(bytes);
        // The last part of a file, unless it was a whole block of a longer
        // file, ends with an empty line.
        if (left == 0 && (length <= static_cast<std::int64_t>(block) || count < block)) {
          wire += "\r\n";
        }
        if (!SendData(stuffer, wire)) return;
        sent += static_cast<std::int64_t>(count);
        RaiseMessageProgress(sent, total, attachment.path);
        platform::window::PumpMessages();
      } while (left > 0);
    }
    if (!SendData(stuffer, "--" + boundary + "--\r\n")) return;
  }

  platform::window::PumpMessages();
  lastReply_.clear();
  partialReply_.clear();
  // The end of data alone: a further empty line would be a command of its
  // own, answered with an error that the next command would take as its
  // reply.
  if (SendText(".\r\n") == -1 || abortRequested_) {
    errorReported_ = false;
    return;
  }
  const std::string code = WaitForReply();
  if (errorReported_ || abortRequested_) {
    errorReported_ = false;
    return;
  }
  if (code != "250") return ProtocolFailure();
  lastReply_.clear();
  mailInProgress_ = false;
  RaiseMailSendComplete();
}

}  // namespace tarnix
