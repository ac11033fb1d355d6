#include "platform/capture/preview_scaler.h"

namespace platform::capture {
namespace {

// The source pixel under the centre of target pixel `at`.
int Nearest(int at, int source, int target) {
  return static_cast<int>((2 * static_cast<std::int64_t>(at) + 1) * source / (2 * target));
}

}  // namespace

const QImage& PreviewScaler::Scale(const std::uint8_t* data, int width, int height, QSize target,
                                   std::uint64_t frameNumber) {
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
    columns_.resize(target.width());
    for (int x = 0; x < target.width(); ++x) {
      columns_[x] = static_cast<std::uint32_t>(Nearest(x, width, target.width())) * 3;
    }
    sourceWidth_ = width;
    sourceHeight_ = height;
  }
  frameNumber_ = frameNumber;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  const std::uint32_t* columns = columns_.data();
  const int targetWidth = target.width();
  for (int y = 0; y < target.height(); ++y) {
    const std::uint8_t* row = data + Nearest(y, height, target.height()) * stride;
    auto* out = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
    for (int x = 0; x < targetWidth; ++x) {
      const std::uint8_t* pixel = row + columns[x];
      out[x] = 0xff000000u | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 |
               pixel[0];
    }
  }
  return image_;
}

}  // namespace platform::capture
