// The charset of a text body. The program's texts are UTF-8; mail readers
// take the declared charset at its word. A body whose characters all fit
// ISO-8859-1 goes in that charset, a UTF-8 body with other characters is
// declared UTF-8, and bytes that are not UTF-8 are taken to be ISO-8859-1
// already.
#pragma once

#include <string>
#include <string_view>

namespace tarnix {

inline constexpr const char* kLatin1 = "iso-8859-1";
inline constexpr const char* kUtf8 = "utf-8";

struct BodyText {
  std::string bytes;
  std::string charset;
};

BodyText ToBodyCharset(std::string_view text);

}  // namespace tarnix
