/*
 * Streams quoted-printable output across pieces. Put counts characters on the current line and
 * inserts a soft break before a token that would overflow it. Encode holds back a trailing blank
 * or CR until the next character shows whether a line break follows. Finish flushes what is held
 * and resets the state, so Finish must follow the last Encode.
 */
#include "tarnix/mime/quoted_printable.h"

namespace tarnix {

namespace {

// Characters on a line before the soft break's "=".
constexpr std::size_t kMaxLine = 75;
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

void QuotedPrintableEncoder::Put(std::string& out, std::string_view token) {
  // The check covers the whole token, so an "=XX" triplet is never split by a soft break; with 74
  // characters on a line, a triplet first gets "=\r\n".
  if (lineLength_ + token.size() > kMaxLine) {
    out += "=\r\n";
    lineLength_ = 0;
  }
  out += token;
  lineLength_ += token.size();
}

void QuotedPrintableEncoder::PutEncoded(std::string& out, unsigned char byte) {
  const char token[3] = {'=', kHex[byte >> 4], kHex[byte & 15]};
  Put(out, std::string_view(token, 3));
}

void QuotedPrintableEncoder::LineBreak(std::string& out) {
  // A blank at the end of a line would be lost in transport.
  if (pendingBlank_ != 0) PutEncoded(out, static_cast<unsigned char>(pendingBlank_));
  pendingBlank_ = 0;
  out += "\r\n";
  lineLength_ = 0;
}

std::string QuotedPrintableEncoder::Encode(std::string_view piece) {
  std::string out;
  out.reserve(piece.size() + piece.size() / 8 + 8);
  for (const char c : piece) {
    // A CR followed by LF is a line break. A lone CR releases any held blank as itself and is then
    // encoded as "=0D".
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        LineBreak(out);
        continue;
      }
      if (pendingBlank_ != 0) Put(out, std::string_view(&pendingBlank_, 1));
      pendingBlank_ = 0;
      PutEncoded(out, '\r');
    }
    if (c == '\r') {
      pendingCr_ = true;
      continue;
    }
    if (c == '\n') {
      LineBreak(out);
      continue;
    }
    // A new visible character means the held blank is not at a line end, so it goes out as it is.
    if (pendingBlank_ != 0) {
      Put(out, std::string_view(&pendingBlank_, 1));
      pendingBlank_ = 0;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') {
      pendingBlank_ = c;
    } else if (byte >= 33 && byte <= 126 && c != '=') {
      Put(out, std::string_view(&c, 1));
    } else {
      PutEncoded(out, byte);
    }
  }
  return out;
}

std::string QuotedPrintableEncoder::Finish() {
  std::string out;
  if (pendingCr_) {
    if (pendingBlank_ != 0) Put(out, std::string_view(&pendingBlank_, 1));
    pendingBlank_ = 0;
    PutEncoded(out, '\r');
  }
  if (pendingBlank_ != 0) PutEncoded(out, static_cast<unsigned char>(pendingBlank_));
  *this = QuotedPrintableEncoder();
  return out;
}

}  // namespace tarnix
