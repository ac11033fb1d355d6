// Whole files in and out for tests, byte for byte.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Writes the bytes, making the missing folders first.
void WriteText(const std::filesystem::path& path, const std::string& text);

}  // namespace testsupport
