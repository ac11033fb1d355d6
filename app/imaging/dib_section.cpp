/*
 * Keeps a 24-bit blue-green-red pixel buffer with bottom-up rows padded to 4 bytes, described by a
 * bitmap-style header. Create and CreateDIB size the header and allocate the pixels.
 * CreateFromPicture and LoadPictureBlt fill the pixels from a QImage, and ToImage turns them back
 * into one for PaintPicture and CopyToClipboard. Every pixel loop goes through Row, which maps
 * top-down row numbers onto the storage, and every pixel method does nothing until pixels exist.
 */
#include "app/imaging/dib_section.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

namespace orvantix {

namespace {

std::int32_t CheckedInt32(long long value) {
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min())
    throw std::overflow_error("Overflow");
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t cDIBSection::BytesPerScanLine() const {
  // Three bytes per pixel, rounded up to a multiple of 4 by adding 3 and clearing the low two
  // bits: width 5 gives 18, masked to 16.
  return CheckedInt32(static_cast<long long>(header_.biWidth) * 3 + 3) & ~3;
}

bool cDIBSection::CreateDIB(std::int32_t lWidth, std::int32_t lHeight, std::uintptr_t& hDib) {
  header_ = DibHeader{};
  header_.biWidth = lWidth;
  header_.biHeight = lHeight;
  header_.biSizeImage = CheckedInt32(static_cast<long long>(BytesPerScanLine()) * lHeight);
  hDib = 0;
  if (lWidth <= 0 || lHeight <= 0) return false;
  // std::nothrow turns a failed allocation into a null pixels_, which hDib reports as 0 and this
  // method as false; new pixels are left uninitialised.
  pixels_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(header_.biSizeImage)]);
  hDib = this->hDib();
  return hDib != 0;
}

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight) {
  ClearUp();
  std::uintptr_t handle = 0;
  return CreateDIB(lWidth, lHeight, handle);
}

void cDIBSection::CreateFromPicture(const QImage& picThis) {
  const std::int32_t width = picThis.isNull() ? 0 : picThis.width();
  const std::int32_t height = picThis.isNull() ? 0 : picThis.height();
  if (!Create(width, height)) return;
  LoadPictureBlt(picThis);
}

// With height 4, y = 0 is the last row in memory, at offset 3 * BytesPerScanLine.
std::uint8_t* cDIBSection::Row(std::int32_t y) const {
  return pixels_.get() + static_cast<std::size_t>(header_.biHeight - 1 - y) *
                             static_cast<std::size_t>(BytesPerScanLine());
}

void cDIBSection::LoadPictureBlt(const QImage& source, std::int32_t lSrcLeft,
                                 std::int32_t lSrcTop, std::int32_t lSrcWidth,
                                 std::int32_t lSrcHeight) {
  if (!pixels_ || source.isNull()) return;
  // Sizes are capped at the buffer's so writes stay inside it; source pixels outside the picture
  // are skipped, leaving those bytes unchanged.
  const std::int32_t width = lSrcWidth < 0 ? Width() : std::min(lSrcWidth, Width());
  const std::int32_t height = lSrcHeight < 0 ? Height() : std::min(lSrcHeight, Height());
  // Whatever the picture's format, the buffer takes 24-bit blue-green-red.
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t sy = lSrcTop + y;
    if (sy < 0 || sy >= rgb.height()) continue;
    const std::uint8_t* in = rgb.constScanLine(sy);
    std::uint8_t* out = Row(y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t sx = lSrcLeft + x;
      if (sx < 0 || sx >= rgb.width()) continue;
      // Format_RGB888 holds red, green, blue; writing them reversed gives blue, green, red.
      out[3 * x] = in[3 * sx + 2];
      out[3 * x + 1] = in[3 * sx + 1];
      out[3 * x + 2] = in[3 * sx];
    }
  }
}

QImage cDIBSection::ToImage() const {
  if (!pixels_) return {};
  QImage image(Width(), Height(), QImage::Format_RGB888);
  for (std::int32_t y = 0; y < Height(); ++y) {
    const std::uint8_t* in = Row(y);
    std::uint8_t* out = image.scanLine(y);
    for (std::int32_t x = 0; x < Width(); ++x) {
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return image;
}

void cDIBSection::PaintPicture(QPainter& painter, std::int32_t lDestLeft, std::int32_t lDestTop,
                               std::int32_t lDestWidth, std::int32_t lDestHeight,
                               std::int32_t lSrcLeft, std::int32_t lSrcTop) const {
  if (!pixels_) return;
  const std::int32_t width = lDestWidth < 0 ? Width() : lDestWidth;
  const std::int32_t height = lDestHeight < 0 ? Height() : lDestHeight;
  painter.drawImage(lDestLeft, lDestTop, ToImage(), lSrcLeft, lSrcTop, width, height);
}

// The flag is unused; the clipboard always gets a QImage copy.
bool cDIBSection::CopyToClipboard(bool /*bAsDIB*/) const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!pixels_ || !clipboard) return false;
  clipboard->setImage(ToImage());
  return true;
}

void cDIBSection::RandomiseBits(bool bGray) {
  if (!pixels_) return;
  std::mt19937 random(std::random_device{}());
  for (std::int32_t y = 0; y < Height(); ++y) {
    std::uint8_t* row = Row(y);
    for (std::int32_t x = 0; x < Width(); ++x) {
      // In gray mode one draw fills all three channels of a pixel; padding bytes are never
      // touched.
      const auto value = static_cast<std::uint8_t>(random());
      for (int c = 0; c < 3; ++c)
        row[3 * x + c] = bGray ? value : static_cast<std::uint8_t>(random());
    }
  }
}

// Height comes before width here. A refused size returns an empty buffer, and a source without
// pixels returns an unfilled one.
std::unique_ptr<cDIBSection> cDIBSection::Resample(std::int32_t lNewHeight,
                                                   std::int32_t lNewWidth) const {
  auto result = std::make_unique<cDIBSection>();
  if (!result->Create(lNewWidth, lNewHeight) || !pixels_) return result;
  if (lNewWidth == Width() && lNewHeight == Height()) {
    std::memcpy(result->pixels_.get(), pixels_.get(),
                static_cast<std::size_t>(header_.biSizeImage));
    return result;
  }
  // Maps end points onto end points: old width 5 and new width 3 give scaleX = 4 / 2 = 2, sampling
  // columns 0, 2 and 4. A new size of 1 samples only column or row 0.
  const double scaleX = lNewWidth > 1 ? double(Width() - 1) / (lNewWidth - 1) : 0.0;
  const double scaleY = lNewHeight > 1 ? double(Height() - 1) / (lNewHeight - 1) : 0.0;
  for (std::int32_t y = 0; y < lNewHeight; ++y) {
    const double fy = y * scaleY;
    const auto y0 = static_cast<std::int32_t>(fy);
    const std::int32_t y1 = std::min(y0 + 1, Height() - 1);
    const double wy = fy - y0;
    std::uint8_t* out = result->Row(y);
    for (std::int32_t x = 0; x < lNewWidth; ++x) {
      const double fx = x * scaleX;
      const auto x0 = static_cast<std::int32_t>(fx);
      const std::int32_t x1 = std::min(x0 + 1, Width() - 1);
      const double wx = fx - x0;
      for (int c = 0; c < 3; ++c) {
        const double top = Row(y0)[3 * x0 + c] * (1 - wx) + Row(y0)[3 * x1 + c] * wx;
        const double bottom = Row(y1)[3 * x0 + c] * (1 - wx) + Row(y1)[3 * x1 + c] * wx;
        // Blends horizontally on both rows, then vertically; the 0.5 makes the truncating cast
        // round, so 127.6 becomes 128.
        out[3 * x + c] = static_cast<std::uint8_t>(top * (1 - wy) + bottom * wy + 0.5);
      }
    }
  }
  return result;
}

// Width and Height keep the old size; hDib returns 0.
void cDIBSection::ClearUp() { pixels_.reset(); }

}  // namespace orvantix
