/*
 * Reads and writes the recordings journal as text. FormatJournal writes a header and then one
 * "[recording]" block of escaped key=value lines per entry. ParseJournal reads that text line by
 * line into entries and line-numbered problems, closing each entry when the next marker or the end
 * of the text arrives. Read keeps only its owner's entries. The two change methods go through
 * Update, which takes an exclusive flock on the folder, re-reads the file, applies the change to
 * every owner's entries and writes the result atomically with mode 0600.
 */
#include "app/recovery/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/system/atomic_file.h"
#include "platform/system/file_reader.h"
#include "platform/system/unique_fd.h"

namespace orvantix::recovery {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// ParseJournal skips '#' lines, so FormatJournal writes this header again on every rewrite.
constexpr std::string_view kHeader =
    "# Recordings in progress; the next start repairs what an abnormal end left here.\n";
constexpr std::string_view kEntryLine = "[recording]";

// Values stay on their line whatever they hold.
std::string Escaped(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Reverses Escaped. It fails on a trailing lone backslash or on an unknown escape such as
// backslash-t, and the parser then drops that line.
bool Unescape(std::string_view value, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return false;
    if (value[i] == '\\')
      out += '\\';
    else if (value[i] == 'n')
      out += '\n';
    else if (value[i] == 'r')
      out += '\r';
    else
      return false;
  }
  return true;
}

// Accepts only text that is a number from its first to its last character: "12x", "" and a value
// outside the type's range all fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

struct PendingEntry {
  JournalEntry entry;
  bool hasFile = false;
  bool hasStart = false;
  // Holds the line number of the "[recording]" marker that opened this entry, or 0 when no entry
  // is open.
  int line = 0;
};

// An entry is kept only with a non-empty file and a parsed started_ms; its owner, start text,
// camera and threshold may be missing. The pending entry is then reset.
void Finish(PendingEntry& pending, JournalContents& contents) {
  if (pending.line == 0) return;
  if (pending.hasFile && pending.hasStart) {
    contents.entries.push_back(std::move(pending.entry));
  } else {
    contents.problems.push_back("the entry of line " + std::to_string(pending.line) + " has no " +
                                (pending.hasFile ? "start time" : "file") + "; it is ignored");
  }
  pending = PendingEntry{};
}

// Far beyond the entries of any number of programs on one folder.
constexpr std::uint64_t kMaxJournalBytes = 4 << 20;

// The whole file; no file (or no folder for it) is an empty journal.
// Anything else that cannot be read (a FIFO, device or folder in its
// place) is an error, so that it is neither repaired from nor written over.
std::error_code ReadWhole(const fs::path& path, std::string& text) {
  const std::error_code error = platform::system::ReadFile(path, kMaxJournalBytes, text);
  // A missing file, or a missing folder on its path, reads as empty text with no error.
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
    return {};
  return error;
}

}  // namespace

std::string FormatJournal(const std::vector<JournalEntry>& entries) {
  // An empty list still produces the header, so an emptied journal stays a valid file.
  std::string text(kHeader);
  for (const JournalEntry& entry : entries) {
    const UnfinishedRecording& r = entry.recording;
    // The start time is stored as whole milliseconds since the epoch, so any finer part is lost.
    const auto started =
        std::chrono::duration_cast<milliseconds>(r.startTime.time_since_epoch()).count();
    char threshold[32];
    // to_chars without a format writes the shortest text that reads back as the same value.
    const auto end = std::to_chars(threshold, threshold + sizeof threshold, r.threshold).ptr;
    text += std::string(kEntryLine) + "\n";
    text += "owner=" + Escaped(entry.owner) + "\n";
    text += "file=" + Escaped(r.file) + "\n";
    text += "start=" + Escaped(r.startText) + "\n";
    text += "started_ms=" + std::to_string(started) + "\n";
    text += "camera=" + Escaped(r.camera) + "\n";
    text += "threshold=" + std::string(threshold, end) + "\n";
  }
  return text;
}

JournalContents ParseJournal(std::string_view text) {
  JournalContents contents;
  PendingEntry pending;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t eol = text.find('\n', at);
    // A last line with no newline is still parsed; `at` then moves past the end and the loop
    // stops.
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    ++number;
    // Line ends of CR LF are accepted as well as LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line == kEntryLine) {
      // A new marker closes the entry before it.
      Finish(pending, contents);
      pending.line = number;
      continue;
    }
    const std::size_t equals = line.find('=');
    // A key line that comes before any marker, or that has no '=', is reported and skipped.
    if (pending.line == 0 || equals == std::string_view::npos) {
      contents.problems.push_back(where + "not understood; it is ignored");
      continue;
    }
    const std::string_view key = line.substr(0, equals);
    std::string value;
    if (!Unescape(line.substr(equals + 1), value)) {
      contents.problems.push_back(where + "a broken escape; the line is ignored");
      continue;
    }
    UnfinishedRecording& r = pending.entry.recording;
    long long started = 0;
    if (key == "owner") {
      pending.entry.owner = value;
    } else if (key == "file") {
      r.file = value;
      pending.hasFile = !value.empty();
    } else if (key == "start") {
      r.startText = value;
    } else if (key == "started_ms" && ParseNumber(value, started)) {
      r.startTime = system_clock::time_point(milliseconds(started));
      pending.hasStart = true;
    } else if (key == "camera") {
      r.camera = value;
    } else if (key == "threshold" && ParseNumber(value, r.threshold)) {
      // The threshold is parsed straight into the entry; `continue` only skips the final branch.
      continue;
    } else {
      contents.problems.push_back(where + "not understood; it is ignored");
    }
  }
  // This closes the last entry, which no marker follows.
  Finish(pending, contents);
  return contents;
}

JournalFile::JournalFile(fs::path path, std::string owner)
    : path_(std::move(path)), owner_(std::move(owner)) {}

JournalContents JournalFile::Read() const {
  JournalContents mine;
  std::string text;
  if (const std::error_code error = ReadWhole(path_, text)) {
    // An unreadable journal yields this single problem and no entries.
    mine.problems.push_back(path_.string() + " cannot be read: " + error.message());
    return mine;
  }
  JournalContents all = ParseJournal(text);
  for (std::string& problem : all.problems)
    mine.problems.push_back(path_.string() + ", " + problem);
  for (JournalEntry& entry : all.entries)
    if (entry.owner == owner_) mine.entries.push_back(std::move(entry));
  return mine;
}

template <typename Change>
std::string JournalFile::Update(Change change) {
  // The folder is locked, not the file, because the file is replaced.
  const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
  std::error_code ec;
  // The folder is created so that the lock and the first write can succeed; its error is ignored
  // because the open below reports it.
  fs::create_directories(folder, ec);
  platform::system::UniqueFd lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // flock waits until any other holder releases the lock; the lock is released when `lock` closes
  // on return.
  if (!lock.IsOpen() || ::flock(lock.Get(), LOCK_EX) != 0)
    return "cannot lock " + folder.string() + ": " + std::strerror(errno);

  std::string text;
  // A journal that cannot be read is not overwritten.
  if (const std::error_code error = ReadWhole(path_, text))
    return path_.string() + " cannot be read: " + error.message();
  // What cannot be read was said at start-up; it is not carried on.
  std::vector<JournalEntry> entries = ParseJournal(text).entries;
  // The change sees the entries of every owner, not only this one.
  change(entries);
  const std::error_code written =
      platform::system::WriteFileAtomically(path_, FormatJournal(entries), 0600);
  if (written) return "cannot write " + path_.string() + ": " + written.message();
  return {};
}

std::string JournalFile::RecordingStarting(const UnfinishedRecording& recording) {
  return Update([&](std::vector<JournalEntry>& entries) {
    // Entries for the same file are removed whatever their owner, so a file appears in the journal
    // at most once.
    std::erase_if(entries,
                  [&](const JournalEntry& e) { return e.recording.file == recording.file; });
    entries.push_back(JournalEntry{owner_, recording});
  });
}

std::string JournalFile::RecordingLogged(const std::string& file) {
  return Update([&](std::vector<JournalEntry>& entries) {
    // Only this owner's entry for the file is removed.
    std::erase_if(entries, [&](const JournalEntry& e) {
      return e.owner == owner_ && e.recording.file == file;
    });
  });
}

}  // namespace orvantix::recovery
