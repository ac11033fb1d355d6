/*
 * Samples a packed 24-bit BGR frame to the nearest pixel into one reused RGB32 image. Lookup
 * tables of source byte offsets per target column and source rows per target row are rebuilt only
 * when the source or target size changes. A call with the same geometry and the same nonzero frame
 * number returns the last image without sampling again.
 */
#include "platform/capture/preview_scaler.h"

#include <algorithm>
#include <cstring>

namespace platform::capture {
namespace {

// The source pixel under the centre of each target pixel, in the painter's
// own 16.16 fixed-point steps, so the picture is the one it drew itself.
void NearestPixels(int source, int target, std::vector<int>& pixels) {
  // Step is source pixels per target pixel; for source 640 and target 320, step is 2, first is
  // 65536 and increment 131072, so target column 0 reads source 1 and column 1 reads source 3.
  const double step = 1.0 / (static_cast<double>(target) / source);
  const std::int64_t first = static_cast<std::int64_t>(step * 0.5 * 65536.0);
  const std::int64_t increment = static_cast<std::int64_t>(step * 65536.0);
  pixels.resize(target);
  for (int at = 0; at < target; ++at) {
    // The clamp keeps the last target pixel inside the source when the fixed-point sum reaches or
    // passes its end.
    pixels[at] = std::clamp(static_cast<int>((first + at * increment) >> 16), 0, source - 1);
  }
}

}  // namespace

const QImage& PreviewScaler::Scale(const std::uint8_t* data, int width, int height, QSize target,
                                   std::uint64_t frameNumber) {
  // Nothing to sample: the image is dropped and the frame number reset, so the next valid frame is
  // always sampled.
  if (target.isEmpty() || width <= 0 || height <= 0) {
    image_ = QImage();
    frameNumber_ = 0;
    return image_;
  }
  const bool sameGeometry =
      image_.size() == target && sourceWidth_ == width && sourceHeight_ == height;
  if (sameGeometry && frameNumber == frameNumber_ && frameNumber != 0) return image_;
  if (!sameGeometry) {
    if (image_.size() != target) image_ = QImage(target, QImage::Format_RGB32);
    NearestPixels(width, target.width(), columns_);
    // Each BGR pixel is three bytes, so the column table is turned into byte offsets within a row.
    for (int& column : columns_) column *= 3;
    NearestPixels(height, target.height(), rows_);
    sourceWidth_ = width;
    sourceHeight_ = height;
  }
  frameNumber_ = frameNumber;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  const int* columns = columns_.data();
  const int targetWidth = target.width();
  for (int y = 0; y < target.height(); ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
    // When enlarging, several target rows map to one source row; copying the finished row above is
    // cheaper than sampling it again.
    if (y > 0 && rows_[y] == rows_[y - 1]) {  // enlarged: the row above again
      std::memcpy(out, image_.constScanLine(y - 1), targetWidth * sizeof(std::uint32_t));
      continue;
    }
    const std::uint8_t* row = data + rows_[y] * stride;
    for (int x = 0; x < targetWidth; ++x) {
      const std::uint8_t* pixel = row + columns[x];
      // Source bytes are B, G, R, so R is shifted to bits 16–23 and the alpha byte is set opaque.
      out[x] =
          0xff000000u | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0];
    }
  }
  return image_;
}

}  // namespace platform::capture
