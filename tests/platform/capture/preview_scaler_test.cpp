#include "platform/capture/preview_scaler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::capture {
namespace {

// Each pixel says where it is: x in blue and green, y in red.
std::vector<std::uint8_t> Coordinates(int width, int height) {
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x & 0xff);
      p[1] = static_cast<std::uint8_t>(x >> 8);
      p[2] = static_cast<std::uint8_t>(y & 0xff);
    }
  }
  return bgr;
}

// What the painter made of the frame when it scaled it itself.
QImage PaintedByQt(const std::vector<std::uint8_t>& bgr, int width, int height, QSize target) {
  const QImage frame(bgr.data(), width, height, width * 3, QImage::Format_BGR888);
  QImage canvas(target, QImage::Format_RGB32);
  QPainter painter(&canvas);
  painter.drawImage(QRect(QPoint(0, 0), target), frame);
  return canvas;
}

// The picture is the one the painter showed before: every place shows the
// source pixel the painter took there, or (at some ratios, where the
// painter rounds the other way) its neighbour; never shifted, flipped or
// in other colours. Unscaled, it is the frame itself.
TEST(PreviewScalerTest, PictureIsThePaintersNearestSampling) {
  struct Case {
    int width, height;
    QSize target;
  };
  const Case cases[] = {
      {1280, 720, {533, 300}}, {1280, 720, {1280, 720}}, {640, 480, {1019, 764}},
      {321, 241, {160, 120}},  {1920, 1080, {800, 450}}, {640, 480, {320, 240}},
  };
  PreviewScaler scaler;
  std::uint64_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                 std::to_string(c.target.width()) + "x" + std::to_string(c.target.height()));
    const auto bgr = Coordinates(c.width, c.height);
    const QImage ours = scaler.Scale(bgr.data(), c.width, c.height, c.target, ++number);
    const QImage qt = PaintedByQt(bgr, c.width, c.height, c.target);
    ASSERT_EQ(ours.size(), c.target);
    const bool unscaled = c.target == QSize(c.width, c.height);
    int worst = 0;
    for (int y = 0; y < c.target.height(); ++y) {
      for (int x = 0; x < c.target.width(); ++x) {
        const QRgb a = ours.pixel(x, y);
        const QRgb b = qt.pixel(x, y);
        const int dx = (qBlue(a) | qGreen(a) << 8) - (qBlue(b) | qGreen(b) << 8);
        const int dy = static_cast<std::int8_t>(qRed(a) - qRed(b));
        worst = std::max({worst, std::abs(dx), std::abs(dy)});
        if (unscaled) {
          ASSERT_EQ(a, b) << x << "," << y;
        }
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// A new frame is sampled again even at the same size; a repaint of the same
// frame is not, and an empty area gives no picture.
TEST(PreviewScalerTest, NewFramesReplaceThePictureAndEmptyAreasGiveNone) {
  PreviewScaler scaler;
  const auto dark = std::vector<std::uint8_t>(8 * 6 * 3, 10);
  const auto light = std::vector<std::uint8_t>(8 * 6 * 3, 200);
  EXPECT_EQ(qBlue(scaler.Scale(dark.data(), 8, 6, {4, 3}, 1).pixel(1, 1)), 10);
  EXPECT_EQ(qBlue(scaler.Scale(light.data(), 8, 6, {4, 3}, 2).pixel(1, 1)), 200);
  EXPECT_EQ(qBlue(scaler.Scale(dark.data(), 8, 6, {4, 3}, 2).pixel(1, 1)), 200) << "resampled";
  EXPECT_TRUE(scaler.Scale(dark.data(), 8, 6, {0, 3}, 3).isNull());
  EXPECT_EQ(qBlue(scaler.Scale(dark.data(), 8, 6, {4, 3}, 3).pixel(1, 1)), 10);
}

}  // namespace
}  // namespace platform::capture
