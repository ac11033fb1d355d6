/*
 * Encodes bytes as base64 with "=" padding and folds the result into CR LF-terminated lines.
 * EncodeBase64Run does the encoding, FoldBase64 does the line cutting, and EncodeBase64 runs both
 * in order.
 */
#include "tarnix/mime/base64.h"

namespace tarnix {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string EncodeBase64Run(std::string_view bytes) {
  std::string out;
  // Four characters per three bytes, rounded up: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    const auto b2 = static_cast<unsigned char>(bytes[i + 2]);
    // The 24 bits of three bytes become four 6-bit alphabet indexes; "Man" gives "TWFu".
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    out += kAlphabet[b2 & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte fills two characters plus "==" ("M" gives "TQ=="), and two leftover bytes
  // fill three characters plus "=".
  if (rest == 1) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[(b0 & 3) << 4];
    out += "==";
  } else if (rest == 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += kAlphabet[(b1 & 15) << 2];
    out += '=';
  }
  return out;
}

std::string FoldBase64(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size() + (encoded.size() / kBase64LineLength + 1) * 2);
  // Every line, the last included, ends with CR LF. For example, 100 characters become a
  // 72-character line and a 28-character line, and an empty run gives an empty result.
  for (std::size_t at = 0; at < encoded.size(); at += kBase64LineLength) {
    out += encoded.substr(at, kBase64LineLength);
    out += "\r\n";
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) { return FoldBase64(EncodeBase64Run(bytes)); }

}  // namespace tarnix
