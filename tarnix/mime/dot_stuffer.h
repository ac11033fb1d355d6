// The end of mail data is a line holding only ".", so every line of the
// data that begins with "." gets a second one; the receiver removes it.
// Fed in pieces, it remembers whether the next piece starts a line.
#pragma once

#include <string>
#include <string_view>

namespace tarnix {

class DotStuffer {
 public:
  std::string Stuff(std::string_view piece);

 private:
  bool atLineStart_ = true;
};

}  // namespace tarnix
