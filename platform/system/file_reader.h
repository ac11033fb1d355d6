// Reads the files the program finds in place, which may be anything:
// regular files only (a symbolic link to one is followed), never more than
// a size the caller gives. A FIFO, device, socket or folder where a file
// should be is an error at once, never a hang or an endless read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/system/unique_fd.h"

namespace platform::system {

// The reader's own refusals, to compare an error with
// (`error == FileReadErrc::kTooLarge`). A missing file stays
// std::errc::no_such_file_or_directory, and other failures keep their
// system error.
enum class FileReadErrc {
  kNotRegularFile = 1,  // "not a regular file"
  kTooLarge = 2,        // "larger than N bytes", N the caller's limit
};

const std::error_category& FileReadCategory();
// NOLINTNEXTLINE(readability-identifier-naming): the name the standard library looks for.
std::error_condition make_error_condition(FileReadErrc errc);

// For whoever refuses a file on the same grounds (a lock file, the trace).
std::error_code NotRegularFileError();

// One file opened for reading, for callers that read it in blocks.
class FileReader {
 public:
  // Opens without blocking and checks what was opened, not the name. A
  // file over `maxBytes` is refused here.
  std::error_code Open(const std::filesystem::path& file, std::uint64_t maxBytes);
  bool IsOpen() const { return fd_.IsOpen(); }
  // The size when it was opened.
  std::uint64_t Size() const { return size_; }

  // The next `count` bytes into `buffer`; fewer (`got`) only at the end of
  // the file. A file that grew past `maxBytes` since it was opened is too
  // large: nothing beyond `maxBytes` is ever read.
  std::error_code Read(char* buffer, std::size_t count, std::size_t& got);
  // What is left, appended to `bytes`.
  std::error_code ReadRest(std::string& bytes);

 private:
  UniqueFd fd_;
  std::uint64_t maxBytes_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
};

// The whole file, at most `maxBytes`; `contents` is empty on failure.
std::error_code ReadFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                         std::string& contents);

}  // namespace platform::system

template <>
struct std::is_error_condition_enum<platform::system::FileReadErrc> : std::true_type {};
