/*
 * Takes apart mail text as captured on the wire. It undoes dot-stuffing, splits CR LF lines, reads
 * a header value or the body, and decodes base64 and quoted-printable.
 */
#include "tests/tarnix/mail_text.h"

#include <cctype>
#include <string_view>

namespace testsupport {

std::string Unstuff(const std::string& data) {
  std::string out;
  bool lineStart = true;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Only a dot that starts a line and is followed by another dot is dropped: "..x" becomes ".x",
    // while ".x" stays.
    if (lineStart && data[i] == '.' && i + 1 < data.size() && data[i + 1] == '.') ++i;
    out += data[i];
    lineStart = data[i] == '\n';
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    // Skips the CR LF; a final CR LF adds no empty line, so "a\r\n\r\nb" gives "a", "", "b".
    start = end + 2;
  }
  return out;
}

std::string HeaderValue(const std::string& mail, const std::string& name) {
  for (const std::string& line : Lines(mail)) {
    // The first empty line ends the headers.
    if (line.empty()) break;
    if (line.starts_with(name + ": ")) return line.substr(name.size() + 2);
  }
  return "";
}

std::string MailBody(const std::string& mail) {
  const std::size_t end = mail.find("\r\n\r\n");
  return end == std::string::npos ? "" : mail.substr(end + 4);
}

std::string DecodeBase64(const std::string& text) {
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = alphabet.find(c);
    // Padding, line breaks and any other character are skipped.
    if (value == std::string_view::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Six bits per character and one byte out per eight: "Zg" gives 12 bits, whose top 8 form
      // 'f' while 4 wait.
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::string DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
    } else if (text.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else if (i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

}  // namespace testsupport
