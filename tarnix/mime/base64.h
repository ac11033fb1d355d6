// Base64 as attachments carry it: the standard alphabet with "=" padding,
// cut into lines of 72 characters, every line ending with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnix {

inline constexpr std::size_t kBase64LineLength = 72;

// Plain base64 of the bytes, one run without line ends.
std::string EncodeBase64Run(std::string_view bytes);
// Cuts an encoded run into lines of 72 characters; each ends with CR LF.
std::string FoldBase64(std::string_view encoded);
// Both: what one block of an attachment becomes on the wire.
std::string EncodeBase64(std::string_view bytes);

}  // namespace tarnix
