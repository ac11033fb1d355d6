// Finishes an AVI whose writer stopped half-way (a full disk, a failed
// muxer): the sizes in its headers are set to what the file holds, a
// frame cut off at the end is dropped, and an index is appended when the
// disk takes it. Only sizes are rewritten in place, so it works on a full
// disk too.
#pragma once

#include <cstdint>
#include <string>

namespace platform::capture {

// The number of whole video frames the file holds afterwards; -1 when it is
// no AVI of ours or cannot be changed.
std::int64_t FinishPartialAvi(const std::string& path);

}  // namespace platform::capture
