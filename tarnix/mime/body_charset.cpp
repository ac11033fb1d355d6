/*
 * Chooses the charset and bytes of a text body. A strict UTF-8 decode comes first. If it fails,
 * the text is treated as ISO-8859-1 as it stands. If it succeeds, the body is re-encoded to one
 * byte per character when every code point is at most 0xFF, and otherwise kept as UTF-8.
 */
#include "tarnix/mime/body_charset.h"

#include <optional>

namespace tarnix {

namespace {

// The code points of valid UTF-8, or nullopt.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  // The lead byte gives the count of continuation bytes (0 to 3) and the top bits of the code
  // point.
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // Rejects a sequence cut off by the end of the text before its continuation bytes are read.
    if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0 but a two-byte form needs at least 0x80, so it is rejected
    // as overlong; ED A0 80 gives the surrogate 0xD800 and is rejected too.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    out += code;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

BodyText ToBodyCharset(std::string_view text) {
  const std::optional<std::u32string> codes = DecodeUtf8(text);
  // Bytes that are not UTF-8 are returned untouched and labelled ISO-8859-1.
  if (!codes) return {std::string(text), kLatin1};
  std::string latin1;
  latin1.reserve(codes->size());
  for (const char32_t code : *codes) {
    // A single character above 0xFF keeps the original UTF-8 bytes; "é" alone (C3 A9) instead
    // becomes the one byte E9.
    if (code > 0xFF) return {std::string(text), kUtf8};
    latin1 += static_cast<char>(code);
  }
  return {std::move(latin1), kLatin1};
}

}  // namespace tarnix
