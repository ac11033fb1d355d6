/*
 * Parses the virtual camera setting from two environment variables into a VirtualCamera and gives
 * it a display name. The value chooses the kind: "scene" or "scene:C,M" gives the built-in scene
 * with its calm and motion seconds, text containing "://" gives a network stream, and anything
 * else gives a file path. The size is parsed separately and can only change width and height. A
 * bad scene value yields no camera, while a bad size keeps the default size. Both cases are
 * explained in the optional problem string, which is cleared at the start of each parse.
 */
#include "platform/capture/virtual_camera.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace platform::capture {
namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 7680;
// Upper bound for each phase is one day in seconds, so calm plus motion stays far inside int.
constexpr int kMaxPhaseSeconds = 24 * 3600;

// Accepts only text that is entirely a decimal integer: from_chars must consume every character,
// so "12a" or " 12" fails, and so do empty text and overflow. A leading minus passes, so callers
// check ranges.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Splits at the first comma, and the rest must be one integer, so a second comma fails. Example:
// "20,5" gives (20, 5), while "0,0" is refused because a scene needs some length.
std::optional<std::pair<int, int>> ParsePhases(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto calm = ParseInt(text.substr(0, comma));
  const auto motion = ParseInt(text.substr(comma + 1));
  if (!calm || !motion || *calm < 0 || *motion < 0 || *calm > kMaxPhaseSeconds ||
      *motion > kMaxPhaseSeconds || *calm + *motion == 0) {
    return std::nullopt;
  }
  return std::make_pair(*calm, *motion);
}

// False when the size is malformed; the camera keeps its default then.
bool ApplySize(const std::string& size, VirtualCamera& camera) {
  // An unset size keeps the default 640x480 and counts as success.
  if (size.empty()) return true;
  // Either case of x separates the sides, so "1280X720" gives 1280 by 720.
  const auto x = size.find_first_of("xX");
  if (x == std::string::npos) return false;
  const auto width = ParseInt(std::string_view(size).substr(0, x));
  const auto height = ParseInt(std::string_view(size).substr(x + 1));
  if (!width || !height || *width < kMinSide || *height < kMinSide || *width > kMaxSide ||
      *height > kMaxSide) {
    return false;
  }
  // Both sides are written only after both passed, so a failure never changes just one of them.
  camera.width = *width;
  camera.height = *height;
  return true;
}

// problem may be null, and then the text is dropped.
void Explain(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
}

// Network cameras often carry credentials in the URI; the name is shown and
// logged, so it keeps only scheme, host and path.
std::string UriWithoutCredentials(const std::string& uri) {
  // Without a scheme there is no authority to clean, so the text is returned as is.
  const auto schemeEnd = uri.find("://");
  if (schemeEnd == std::string::npos) return uri;
  const auto authority = schemeEnd + 3;
  const auto path = uri.find('/', authority);
  const auto at = uri.rfind('@', path == std::string::npos ? std::string::npos : path);
  // An @ before the authority is not user info, so nothing is cut.
  if (at == std::string::npos || at < authority) return uri;
  return uri.substr(0, authority) + uri.substr(at + 1);
}

}  // namespace

std::string VirtualCamera::Name() const {
  switch (kind) {
    case Kind::kScene:
      return "Virtual camera (scene " + std::to_string(calmSeconds) + "/" +
             std::to_string(motionSeconds) + ")";
    case Kind::kFile:
      // Only the file name is shown, not its folders.
      return "Virtual camera (file " + std::filesystem::path(location).filename().string() + ")";
    case Kind::kUri:
      return "Virtual camera (stream " + UriWithoutCredentials(location) + ")";
  }
  // Reached only for a kind value outside the three enumerators.
  return "Virtual camera";
}

std::optional<VirtualCamera> ParseVirtualCamera(const std::string& value, const std::string& size,
                                                std::string* problem) {
  // Cleared first, so a successful parse never carries an earlier message.
  if (problem) problem->clear();
  if (value.empty()) return std::nullopt;
  VirtualCamera camera;
  // Bare "scene" keeps the default phases of 20 and 5 seconds.
  if (value == "scene") {
    camera.kind = VirtualCamera::Kind::kScene;
  } else if (value.starts_with("scene:")) {
    // Skips the six characters of "scene:".
    const auto phases = ParsePhases(std::string_view(value).substr(6));
    if (!phases) {
      Explain(problem, std::string(kVirtualCameraVariable) + "=" + value +
                           " is not understood; no virtual camera. Use scene or scene:C,M with C "
                           "seconds of calm and M of motion, each 0 to " +
                           std::to_string(kMaxPhaseSeconds) + ", not both 0 (e.g. scene:20,5)");
      return std::nullopt;
    }
    camera.kind = VirtualCamera::Kind::kScene;
    camera.calmSeconds = phases->first;
    camera.motionSeconds = phases->second;
  } else if (value.find("://") != std::string::npos) {
    camera.kind = VirtualCamera::Kind::kUri;
    camera.location = value;
  } else {
    camera.kind = VirtualCamera::Kind::kFile;
    camera.location = value;
  }
  // A bad size is only explained: the camera is still returned with its default size.
  if (!ApplySize(size, camera)) {
    Explain(problem, std::string(kVirtualCameraSizeVariable) + "=" + size +
                         " is not understood; the camera keeps " + std::to_string(camera.width) +
                         "x" + std::to_string(camera.height) + ". Use WxH, each side " +
                         std::to_string(kMinSide) + " to " + std::to_string(kMaxSide));
  }
  return camera;
}

std::optional<VirtualCamera> VirtualCameraFromEnvironment(std::string* problem) {
  const char* value = std::getenv(kVirtualCameraVariable);
  const char* size = std::getenv(kVirtualCameraSizeVariable);
  // Unset variables count as empty. No value means no camera, and no size means the default size.
  return ParseVirtualCamera(value ? value : "", size ? size : "", problem);
}

}  // namespace platform::capture
