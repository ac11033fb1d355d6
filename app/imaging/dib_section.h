// cDIBSection: the snapshot's image buffer. 24-bit pixels, blue-green-red,
// rows stored bottom-up (the first row in memory is the picture's bottom
// row), each row padded to a multiple of 4 bytes. The snapshot export
// fills it from a loaded picture and hands its bytes to the JPEG encoder.
//
// Sizes whose row length or image size do not fit a signed 32-bit value
// throw std::overflow_error from BytesPerScanLine and CreateDIB.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace orvantix {

// The buffer's header, as a bitmap file would carry it.
struct DibHeader {
  std::int32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // positive: rows bottom-up
  std::int16_t biPlanes = 1;
  std::int16_t biBitCount = 24;
  std::int32_t biCompression = 0;  // uncompressed
  std::int32_t biSizeImage = 0;
};

class cDIBSection {  // NOLINT(readability-identifier-naming): the class's own name
 public:
  cDIBSection() = default;
  ~cDIBSection() { ClearUp(); }
  cDIBSection(const cDIBSection&) = delete;
  cDIBSection& operator=(const cDIBSection&) = delete;

  // Puts a copy of the picture on the clipboard; false without one.
  bool CopyToClipboard(bool bAsDIB = true) const;
  // Fills the header for the size and allocates the pixels; `hDib`
  // receives the handle (non-zero on success).
  bool CreateDIB(std::int32_t lWidth, std::int32_t lHeight, std::uintptr_t& hDib);
  // A 24-bit copy of the picture, converted from whatever format it has.
  // A null picture leaves an empty buffer of size 0 x 0.
  void CreateFromPicture(const QImage& picThis);
  // Releases any earlier image, then allocates one of the size (pixels
  // undefined until something is copied in).
  bool Create(std::int32_t lWidth, std::int32_t lHeight);

  std::int32_t BytesPerScanLine() const;
  std::int32_t Width() const { return header_.biWidth; }
  std::int32_t Height() const { return header_.biHeight; }
  const DibHeader& Header() const { return header_; }

  // Copies a part of `source` into the buffer at (0, 0); a negative width
  // or height means the buffer's own.
  void LoadPictureBlt(const QImage& source, std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0,
                      std::int32_t lSrcWidth = -1, std::int32_t lSrcHeight = -1);
  // Draws the buffer through `painter`; a negative size means the buffer's.
  void PaintPicture(QPainter& painter, std::int32_t lDestLeft = 0, std::int32_t lDestTop = 0,
                    std::int32_t lDestWidth = -1, std::int32_t lDestHeight = -1,
                    std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0) const;

  // There is no device context here: 0 always. Both keep their published names.
  // NOLINTBEGIN(readability-identifier-naming)
  std::uintptr_t hdc() const { return 0; }
  // Non-zero while the buffer holds an image.
  std::uintptr_t hDib() const { return reinterpret_cast<std::uintptr_t>(pixels_.get()); }
  // NOLINTEND(readability-identifier-naming)
  // First byte of the pixels: the blue value of the bottom-left pixel.
  std::uint8_t* DIBSectionBitsPtr() const { return pixels_.get(); }

  void RandomiseBits(bool bGray);
  // A new buffer of the new size, scaled bilinearly (a plain copy when the
  // size is unchanged).
  std::unique_ptr<cDIBSection> Resample(std::int32_t lNewHeight, std::int32_t lNewWidth) const;
  // Frees the pixels; the header keeps its size.
  void ClearUp();

  // The buffer as a picture (a deep copy), for painting and the clipboard.
  QImage ToImage() const;

 private:
  std::uint8_t* Row(std::int32_t y) const;  // y counted from the top

  DibHeader header_;
  std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace orvantix
