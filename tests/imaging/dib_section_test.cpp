/*
 * Tests the DIB buffer against Qt images: row padding, overflow on huge sizes, bottom-up
 * blue-green-red layout, replacing and clearing a picture, resampling, random grey fill and the
 * clipboard. Each test builds its own buffer, and Sample gives every pixel a known colour so byte
 * positions can be checked.
 */
#include "app/imaging/dib_section.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <climits>
#include <stdexcept>

namespace orvantix {
namespace {

// Three by two, every pixel its own colour: (x, y) -> (10x+1, 20y+2, 30+x+y).
QImage Sample(int width = 3, int height = 2) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(10 * x + 1, 20 * y + 2, 30 + x + y));
  return image;
}

TEST(DibSection, RowLengthIsPaddedToFourBytes) {
  struct Case {
    std::int32_t width;
    std::int32_t bytes;
  };
  // Rows take 3 bytes a pixel, rounded up to a multiple of 4: width 5 needs 15 bytes, padded to
  // 16, and width 641 needs 1923, padded to 1924.
  for (const Case c : {Case{1, 4}, Case{4, 12}, Case{5, 16}, Case{320, 960}, Case{641, 1924}}) {
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(c.width, 1));
    EXPECT_EQ(dib.BytesPerScanLine(), c.bytes) << c.width;
    EXPECT_EQ(dib.Header().biSizeImage, c.bytes);
  }
}

TEST(DibSection, SizesBeyondThirtyTwoBitsOverflow) {
  cDIBSection dib;
  std::uintptr_t handle = 0;
  // INT_MAX / 3 + 1 pixels at 3 bytes each pass 32 bits within one row; 100000 by 100000 passes it
  // over the whole image.
  EXPECT_THROW(dib.CreateDIB(INT_MAX / 3 + 1, 1, handle), std::overflow_error);
  EXPECT_THROW(dib.CreateDIB(100000, 100000, handle), std::overflow_error);
}

TEST(DibSection, PictureBecomesBottomUpBlueGreenRedRows) {
  cDIBSection dib;
  dib.CreateFromPicture(Sample());
  ASSERT_NE(dib.DIBSectionBitsPtr(), nullptr);
  EXPECT_EQ(dib.Width(), 3);
  EXPECT_EQ(dib.Height(), 2);
  EXPECT_EQ(dib.Header().biHeight, 2);  // positive: bottom-up
  EXPECT_EQ(dib.Header().biBitCount, 24);
  const std::uint8_t* bits = dib.DIBSectionBitsPtr();
  // First in memory: the bottom-left pixel (0, 1), blue first.
  EXPECT_EQ(bits[0], 31);
  EXPECT_EQ(bits[1], 22);
  EXPECT_EQ(bits[2], 1);
  // The second row in memory starts after 9 bytes and 3 of padding: (0, 0).
  EXPECT_EQ(bits[12], 30);
  EXPECT_EQ(bits[13], 2);
  EXPECT_EQ(bits[14], 1);
  // ToImage turns the bytes back into the same picture in 24-bit RGB.
  EXPECT_EQ(dib.ToImage(), Sample().convertToFormat(QImage::Format_RGB888));
}

TEST(DibSection, NoPictureMeansAnEmptyBufferOfNoSize) {
  cDIBSection dib;
  dib.CreateFromPicture(Sample());
  // An empty image clears the earlier 3 by 2 buffer instead of keeping it.
  dib.CreateFromPicture(QImage());
  EXPECT_EQ(dib.Width(), 0);
  EXPECT_EQ(dib.Height(), 0);
  EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
  EXPECT_EQ(dib.hDib(), 0u);
}

TEST(DibSection, ANewPictureReplacesTheOldAndClearUpKeepsTheSize) {
  cDIBSection dib;
  dib.CreateFromPicture(Sample(3, 2));
  dib.CreateFromPicture(Sample(5, 4));
  EXPECT_EQ(dib.ToImage(), Sample(5, 4).convertToFormat(QImage::Format_RGB888));
  dib.ClearUp();
  EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.Height(), 4);
}

TEST(DibSection, ResampleCopiesOrScalesBetweenNeighbours) {
  cDIBSection dib;
  dib.CreateFromPicture(Sample(3, 2));
  // The second argument is the width: (2, 5) gives 5 columns, so (2, 3) keeps the size and only
  // copies.
  const auto same = dib.Resample(2, 3);
  EXPECT_EQ(same->ToImage(), dib.ToImage());

  const auto wide = dib.Resample(2, 5);
  ASSERT_EQ(wide->Width(), 5);
  const QImage scaled = wide->ToImage();
  // Corners stay; the pixel between two neighbours is their mean.
  EXPECT_EQ(scaled.pixel(0, 0), Sample().pixel(0, 0));
  EXPECT_EQ(scaled.pixel(4, 1), Sample().pixel(2, 1));
  // Source red at columns 0 and 1 is 1 and 11; scaled column 1 lies between them, so it gets their
  // mean, 6.
  EXPECT_EQ(qRed(scaled.pixel(1, 0)), 6);
}

TEST(DibSection, RandomGreyHasEqualChannels) {
  cDIBSection dib;
  ASSERT_TRUE(dib.Create(8, 8));
  dib.RandomiseBits(true);
  const QImage image = dib.ToImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const QRgb p = image.pixel(x, y);
      // Pixel values are random, so only greyness is checked, on all 64 pixels.
      EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
    }
}

TEST(DibSection, CopyToClipboardPutsThePictureThere) {
  cDIBSection dib;
  // With no picture there is nothing to copy, so the call returns false.
  EXPECT_FALSE(dib.CopyToClipboard());
  dib.CreateFromPicture(Sample());
  ASSERT_TRUE(dib.CopyToClipboard());
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888),
            dib.ToImage());
}

}  // namespace
}  // namespace orvantix
