/*
 * Tells whether text read from an SMTP server holds a whole reply, and extracts the reply code.
 */
#include "tarnix/mime/smtp_reply.h"

namespace tarnix {

bool IsCompleteReply(std::string_view text) {
  if (text.empty() || text.back() != '\n') return false;
  text.remove_suffix(1);
  // The final LF is removed first, so rfind finds the start of the last line.
  const std::size_t start = text.rfind('\n');
  const std::string_view last = start == std::string_view::npos ? text : text.substr(start + 1);
  // The last line ("250 ok\r" after "250-a\r\n") ends the reply unless its fourth character is
  // "-"; a text without a final LF never counts as complete.
  return !(last.size() >= 4 && last[3] == '-');
}

std::string ReplyCode(std::string_view reply) {
  return reply.size() < 3 ? std::string() : std::string(reply.substr(0, 3));
}

}  // namespace tarnix
