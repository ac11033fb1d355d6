// The parts of a mail as they go on the wire: the lists in the control's
// properties, the envelope limit, the sizes of body pieces and attachment
// blocks, the header block and each attachment's header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

inline constexpr std::size_t kEnvelopeLimit = 100;
inline constexpr const char* kDefaultAttachmentType = "application/octet-stream";

// Split at every ";", entries untrimmed; "" gives no entry at all.
std::vector<std::string> SplitList(std::string_view text);

struct Envelope {
  std::vector<std::string> to;
  std::vector<std::string> cc;
};
// At most 100 recipients, To first; CC only while there is room.
Envelope ApplyEnvelopeLimit(std::vector<std::string> to, std::vector<std::string> cc);

struct AttachmentEntry {
  std::string path;
  std::string type;
};
// "path" or "path|type" (further "|" parts ignored), both trimmed; an empty
// type is the default, a quoted one loses its quotes.
AttachmentEntry ParseAttachmentEntry(std::string_view entry);

// Body characters per send and file bytes per attachment block for a send
// buffer of chunkSize bytes; blocks are whole 54-byte base64 lines.
std::size_t BodyPieceSize(std::size_t chunkSize);
std::size_t AttachmentBlockSize(std::size_t chunkSize);

// Carriage returns and line feeds become blanks, so a value cannot add a
// header line or a command.
std::string SingleLine(std::string_view text);

bool IsQuotedPrintableType(std::string_view mimeType);

struct HeaderFields {
  std::string senderName;
  std::string senderAddress;
  std::string replyTo;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string date;
  std::string mimeType;
  std::string charset = "iso-8859-1";  // of a text body
  std::string boundary;                // empty for a single-part mail
};
// Every header line up to and including the body's content type; the empty
// line that ends the header is sent after it.
std::string HeaderBlock(const HeaderFields& fields);

// Lines 1-5 of an attachment part: boundary, type, encoding, disposition,
// empty line.
std::string AttachmentHeader(std::string_view path, std::string_view type,
                             std::string_view boundary);

}  // namespace tarnix
