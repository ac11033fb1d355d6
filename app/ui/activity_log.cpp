#include "app/ui/activity_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <system_error>

#include "app/engine/text_format.h"
#include "platform/system/atomic_file.h"
#include "platform/system/file_reader.h"

namespace orvantix {

namespace {

using platform::system::MissingFolders;

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kHex[] = "0123456789ABCDEF";
// A log made from the template is the user's file, whatever the shipped
// template's mode is.
constexpr mode_t kNewLogMode = 0644;

// Years of rows; a larger log or template is refused rather than read
// whole into memory.
constexpr std::uint64_t kMaxLogBytes = 64 << 20;

std::error_code ReadLogFile(const std::filesystem::path& path, std::string& bytes) {
  return platform::system::ReadFile(path, kMaxLogBytes, bytes);
}

mode_t FileMode(const std::filesystem::path& path, mode_t fallback) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : fallback;
}

bool Exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A write-protected log stays as it is, as it would if it were rewritten in
// place.
bool WriteProtected(const std::filesystem::path& path) {
  return Exists(path) && ::access(path.c_str(), W_OK) != 0;
}

// A failure at any point leaves the old file whole; the log only ever goes
// next to its template, so no folder is made for it.
std::error_code Replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  return platform::system::WriteFileAtomically(target, bytes, mode, MissingFolders::kFail);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// "file://" and the absolute path, every byte but unreserved ones and "/"
// percent-encoded, so blanks, "#", "%" and non-ASCII names survive.
std::string FileUrl(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  std::string url = "file://";
  for (const char c : absolute.string()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                      byte == '~' || byte == '/';
    if (keep) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0f];
    }
  }
  return url;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string BuildRow(const std::string& first, const std::string& second,
                     const std::string& filePath, const std::string& camera, float threshold) {
  if (IsBlank(filePath)) {
    return "<TR><TD ALIGN=LEFT>" + EscapeHtml(first) + "</TD><TD ALIGN=LEFT COLSPAN=3>" +
           EscapeHtml(second) + "</TD><TD ALIGN=LEFT>&nbsp;</TD></TR>";
  }
  return "<TR><TD ALIGN=LEFT>" + EscapeHtml(first) + "</TD><TD ALIGN=LEFT>" + EscapeHtml(second) +
         "</TD><TD ALIGN=LEFT>" + EscapeHtml(camera) + "</TD><TD ALIGN=RIGHT>" +
         EscapeHtml(NumberText(threshold)) + "%</TD><TD ALIGN=LEFT><A HREF=\"" +
         EscapeHtml(FileUrl(filePath)) + "\">Play</A></TD></TR>";
}

// Lines end at CR or CR LF; a lone LF is part of its line. Every line is
// written back with CR LF, the row before each marker line.
std::string InsertRow(std::string_view log, const std::string& row) {
  std::string out;
  out.reserve(log.size() + 2 * (row.size() + kLineEnd.size()) + 64);
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\r', start);
    std::size_t next;
    if (end == std::string_view::npos) {
      end = log.size();
      next = end;
    } else {
      next = end + 1;
      if (next < log.size() && log[next] == '\n') ++next;
    }
    const std::string_view line = log.substr(start, end - start);
    if (line == ActivityLog::kMarker) {
      out += row;
      out += kLineEnd;
    }
    out += line;
    out += kLineEnd;
    start = next;
  }
  return out;
}

}  // namespace

void ActivityLog::CreateFromTemplateIfMissing() {
  const std::filesystem::path log = LogPath();
  if (Exists(log)) return;
  std::string bytes;
  if (ReadLogFile(TemplatePath(), bytes)) return;
  Replace(log, bytes, kNewLogMode);
}

std::string ActivityLog::AddLogEntry(const std::string& first, const std::string& second,
                                     const std::string& filePath, const std::string& camera,
                                     float threshold) {
  const std::filesystem::path log = LogPath();
  std::string bytes;
  if (const std::error_code ec = ReadLogFile(log, bytes))
    return "cannot read " + log.string() + ": " + ec.message();
  if (WriteProtected(log)) return log.string() + " is write-protected";
  const std::string out = InsertRow(bytes, BuildRow(first, second, filePath, camera, threshold));
  if (const std::error_code ec = Replace(log, out, FileMode(log, kNewLogMode)))
    return "cannot write " + log.string() + ": " + ec.message();
  return {};
}

void ActivityLog::Clear() {
  const std::filesystem::path log = LogPath();
  if (WriteProtected(log)) return;
  std::string bytes;
  const std::error_code error = ReadLogFile(TemplatePath(), bytes);
  if (!error) {
    Replace(log, bytes, FileMode(log, kNewLogMode));
  } else if (error == std::errc::no_such_file_or_directory) {
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
  }
}

}  // namespace orvantix
