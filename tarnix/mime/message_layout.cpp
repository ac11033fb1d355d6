/*
 * Turns the control's property values into mail text. SplitList and ApplyEnvelopeLimit produce the
 * recipient lists. ParseAttachmentEntry reads attachment list entries. The size helpers set body
 * piece and attachment block lengths. HeaderBlock and AttachmentHeader build the header lines,
 * with user-supplied values passed through SingleLine.
 */
#include "tarnix/mime/message_layout.h"

#include <algorithm>
#include <cctype>

namespace tarnix {

namespace {

// Only the blank character is trimmed, not tabs; an all-blank text becomes empty.
std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string JoinAngled(const std::vector<std::string>& addresses) {
  std::string out;
  for (const std::string& address : addresses) {
    if (!out.empty()) out += ", ";
    out += "<" + SingleLine(address) + ">";
  }
  return out;
}

}  // namespace

// Entries keep their blanks, and empty entries stay: "a;;b;" gives "a", "", "b", "".
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(';', start);
    // When no ";" is left, end is npos, so substr takes the rest of the text.
    out.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

Envelope ApplyEnvelopeLimit(std::vector<std::string> to, std::vector<std::string> cc) {
  // With 120 To and 5 CC, To is cut to 100 and CC emptied; with 98 To and 5 CC, CC keeps its first
  // 2.
  if (to.size() >= kEnvelopeLimit) {
    to.resize(kEnvelopeLimit);
    cc.clear();
  } else if (to.size() + cc.size() > kEnvelopeLimit) {
    cc.resize(kEnvelopeLimit - to.size());
  }
  return {std::move(to), std::move(cc)};
}

AttachmentEntry ParseAttachmentEntry(std::string_view entry) {
  const std::size_t bar = entry.find('|');
  AttachmentEntry out;
  out.path = std::string(TrimSpaces(entry.substr(0, bar)));
  std::string_view type;
  if (bar != std::string_view::npos) {
    type = entry.substr(bar + 1);
    // Only the text between the first and second "|" is the type, so "a.pdf | \"application/pdf\"
    // | x" gives path "a.pdf" and type application/pdf.
    type = TrimSpaces(type.substr(0, type.find('|')));
  }
  if (type.empty()) type = kDefaultAttachmentType;
  // The type is never empty here, because an empty one was just replaced by the default.
  if (type.front() == '"') type.remove_prefix(1);
  if (!type.empty() && type.back() == '"') type.remove_suffix(1);
  out.type = std::string(type);
  return out;
}

std::size_t BodyPieceSize(std::size_t chunkSize) { return std::max<std::size_t>(chunkSize / 3, 1); }

std::size_t AttachmentBlockSize(std::size_t chunkSize) {
  const std::size_t piece = BodyPieceSize(chunkSize);
  // 54 bytes encode to exactly one 72-character base64 line. A 4096-byte chunk gives pieces of
  // 1365 and blocks of 1365 / 108 * 54 = 648 bytes (12 lines). Pieces under 108 are used as they
  // are.
  return piece >= 108 ? piece / 108 * 54 : piece;
}

std::string SingleLine(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

bool IsQuotedPrintableType(std::string_view mimeType) {
  std::string lower(mimeType);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The whole type must match, ignoring case; a type carrying parameters, such as "text/plain;
  // x=y", does not.
  return lower == "text/plain" || lower == "text/html";
}

std::string HeaderBlock(const HeaderFields& fields) {
  std::string out;
  if (!fields.senderName.empty()) {
    // With a sender name the address goes in angle brackets after the quoted name; without one the
    // bare address is used.
    out += "From: \"" + SingleLine(fields.senderName) + "\" < " + SingleLine(fields.senderAddress) +
           " > \r\n";
  } else {
    out += "From: " + SingleLine(fields.senderAddress) + "\r\n";
  }
  if (!fields.replyTo.empty()) out += "Reply-to: " + SingleLine(fields.replyTo) + "\r\n";
  // The To and Cc lines are written even when the lists are empty.
  out += "To: " + JoinAngled(fields.to) + "\r\n";
  out += "Cc: " + JoinAngled(fields.cc) + "\r\n";
  out += "Subject: " + SingleLine(fields.subject) + "\r\n";
  out += "Date: " + fields.date + "\r\n";
  out += "Mime-Version: 1.0\r\n";
  // In a multipart mail the outer content type and the first boundary line come before the body's
  // own content type, which then heads the first part.
  if (!fields.boundary.empty()) {
    out += "Content-Type: multipart/mixed; boundary=\"" + fields.boundary + "\"\r\n";
    out += "\r\n--" + fields.boundary + "\r\n";
  }
  const std::string type = SingleLine(fields.mimeType);
  // Only text/plain and text/html bodies get a charset and quoted-printable encoding; other types
  // get just their content type.
  if (IsQuotedPrintableType(type)) {
    out += "Content-Type: " + type + "; charset=\"" + SingleLine(fields.charset) + "\"\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n";
  } else {
    out += "Content-Type: " + type + "\r\n";
  }
  return out;
}

std::string AttachmentHeader(std::string_view path, std::string_view type,
                             std::string_view boundary) {
  // Joining path and type with "|" reuses the entry parser, so the same trimming, default type and
  // quote removal apply.
  const AttachmentEntry entry = ParseAttachmentEntry(std::string(path) + "|" + std::string(type));
  // The file name shown is the text after the last "/", or the whole path if there is none.
  const std::size_t slash = entry.path.rfind('/');
  const std::string name =
      SingleLine(slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
  std::string out;
  out += "--" + std::string(boundary) + "\r\n";
  out += "Content-Type: " + SingleLine(entry.type) + "; name=\"" + name + "\"\r\n";
  out += "Content-Transfer-Encoding: base64\r\n";
  out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
  out += "\r\n";
  return out;
}

}  // namespace tarnix
