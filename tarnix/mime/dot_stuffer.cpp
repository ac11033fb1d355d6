/*
 * Doubles a "." at the start of each line of mail data, across pieces, using the line-start flag.
 */
#include "tarnix/mime/dot_stuffer.h"

namespace tarnix {

std::string DotStuffer::Stuff(std::string_view piece) {
  std::string out;
  out.reserve(piece.size() + 8);
  for (const char c : piece) {
    if (atLineStart_ && c == '.') out += '.';
    out += c;
    // Only LF marks a new line, so both CR LF and a bare LF start one: "a\r\n.b" becomes
    // "a\r\n..b".
    atLineStart_ = c == '\n';
  }
  return out;
}

}  // namespace tarnix
