// What a program may find where it expects a regular file: each must be
// refused at once, never waited on nor read without end, and left as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace testsupport {

enum class NotAFile {
  kFifo,           // with no writer: opening it to read could wait for ever
  kLinkToDevZero,  // reads without end
  kFolder,
};

inline constexpr NotAFile kNotAFileKinds[] = {NotAFile::kFifo, NotAFile::kLinkToDevZero,
                                              NotAFile::kFolder};

// Puts one at `path`; its folder must exist.
void MakeNotAFile(const std::filesystem::path& path, NotAFile kind);
// Whether `path` still is what MakeNotAFile put there.
bool IsStill(const std::filesystem::path& path, NotAFile kind);
// A name for test names: "Fifo", "LinkToDevZero", "Folder".
std::string NameOf(NotAFile kind);
// How a test shows it.
inline void PrintTo(NotAFile kind, std::ostream* out) { *out << NameOf(kind); }

// A regular file of `size` zero bytes that takes no space (a hole).
void MakeSparseFile(const std::filesystem::path& path, std::uint64_t size);

}  // namespace testsupport
