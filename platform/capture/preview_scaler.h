// The live picture at the size it is shown: a packed 24-bit BGR frame
// sampled to the nearest pixel, as the painter samples a scaled image, into
// a 32-bit image that the window takes without converting it again. One
// image is reused from frame to frame.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace platform::capture {

class PreviewScaler {
 public:
  // data: width x height BGR pixels, rows packed; target: device pixels.
  // frameNumber tells frames apart (0: always sample): the same frame at
  // the same size is not sampled again, as when a window is only repainted.
  const QImage& Scale(const std::uint8_t* data, int width, int height, QSize target,
                      std::uint64_t frameNumber);

 private:
  QImage image_;
  std::vector<int> columns_;  // source byte offset of each target column
  std::vector<int> rows_;     // source row of each target row
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  std::uint64_t frameNumber_ = 0;
};

}  // namespace platform::capture
