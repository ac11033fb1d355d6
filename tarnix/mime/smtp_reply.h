// When the text read from an SMTP server is a whole reply: its last line is
// complete and is not a continuation ("250-..."), so greetings and answers
// of several lines are read to their end.
#pragma once

#include <string>
#include <string_view>

namespace tarnix {

bool IsCompleteReply(std::string_view text);
// The reply code: the first three characters, or "" for a shorter text.
std::string ReplyCode(std::string_view reply);

}  // namespace tarnix
