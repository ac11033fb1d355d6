// Replaces a file in one step: the new bytes go to a temporary file in the
// same folder, reach the disk, and are renamed over the old file, so a
// crash leaves either the old file or the new one, never half of one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::system {

enum class MissingFolders {
  kCreate,  // with mode 0700
  kFail,    // for files that only ever go next to existing ones
};

// The file gets `mode` whatever mode the old one had. A symbolic link is
// followed, so the file it points to is replaced and the link stays.
// Contents may hold any bytes. On failure the old file is left as it was
// and no temporary file stays behind.
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                    mode_t mode, MissingFolders folders = MissingFolders::kCreate);

}  // namespace platform::system
