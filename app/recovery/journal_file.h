// The recording journal as a file in the data folder: the recordings in
// progress of every program that shares the folder, each under its owner
// (the settings folder of the program that writes it, which only one
// program holds at a time). Text, one "key=value" a line, an entry
// beginning with "[recording]"; rewritten whole, atomically, under an flock
// on the folder, so two programs never lose each other's entries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine/recording_journal.h"

namespace orvantix::recovery {

struct JournalEntry {
  std::string owner;
  UnfinishedRecording recording;
};

struct JournalContents {
  std::vector<JournalEntry> entries;
  // What could not be read, one text each ("line 4: ...").
  std::vector<std::string> problems;
};

std::string FormatJournal(const std::vector<JournalEntry>& entries);
// Entries without a file or a start time are left out, with a problem.
JournalContents ParseJournal(std::string_view text);

class JournalFile final : public RecordingJournal {
 public:
  static constexpr const char* kFileName = "recordings.journal";

  JournalFile(std::filesystem::path path, std::string owner);

  std::string RecordingStarting(const UnfinishedRecording& recording) override;
  std::string RecordingLogged(const std::string& file) override;

  // This owner's entries, and what could not be read (a problem names the
  // file). No file is no entry. A journal that cannot be read at all (a
  // FIFO, device or folder in its place, or over 4 MiB) is one problem,
  // and every change then fails for the same reason instead of replacing
  // it.
  JournalContents Read() const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  template <typename Change>
  std::string Update(Change change);

  std::filesystem::path path_;
  std::string owner_;
};

}  // namespace orvantix::recovery
