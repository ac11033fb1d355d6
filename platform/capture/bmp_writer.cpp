/*
 * Writes pictures as 24-bit BMP files. EncodeBmp24 fills both headers and copies the rows in
 * bottom-up order into rows padded to 4 bytes, all in one zeroed buffer. WriteBmp24 encodes first
 * and then hands the whole buffer to WriteFileAtomically, turning its error code into
 * std::runtime_error.
 */
#include "platform/capture/bmp_writer.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/system/atomic_file.h"

namespace platform::capture {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::int32_t kPixelsPerMeter = 2835;  // 72 dpi

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* bgr, int width, int height,
                                      std::size_t stride) {
  if (width <= 0 || height <= 0) throw std::runtime_error("Empty picture");
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Each row is rounded up to a multiple of 4 bytes: width 3 gives 9 bytes, padded to 12.
  const std::size_t padded = (row + 3) & ~std::size_t{3};
  const std::size_t image = padded * static_cast<std::size_t>(height);
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;
  // The file size field is 32 bits, so the headers plus the pixels must fit in it.
  if (image > 0xFFFFFFFFu - offset) throw std::runtime_error("Picture too large for a bitmap");

  // Zero-filled, so the pad bytes of each row and the unset header fields are 0.
  std::vector<std::uint8_t> file(offset + image, 0);
  std::uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(file.size()));
  // Pixels start right after both headers, at 14 + 40 = 54.
  Put32(h + 10, static_cast<std::uint32_t>(offset));
  std::uint8_t* info = h + kFileHeaderSize;
  Put32(info + 0, kInfoHeaderSize);
  Put32(info + 4, static_cast<std::uint32_t>(width));
  Put32(info + 8, static_cast<std::uint32_t>(height));  // positive: bottom-up
  Put16(info + 12, 1);                                  // planes
  Put16(info + 14, 24);                                 // bits per pixel
  // 0 means uncompressed, so the image size at offset 20 is the exact padded size.
  Put32(info + 16, 0);                                  // BI_RGB
  Put32(info + 20, static_cast<std::uint32_t>(image));
  Put32(info + 24, kPixelsPerMeter);
  Put32(info + 28, kPixelsPerMeter);

  std::uint8_t* pixels = h + offset;
  // Source row y goes to file row height - 1 - y: with height 2, the top row is stored second.
  // Only width * 3 bytes are copied per row, so any padding in stride is skipped.
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels + static_cast<std::size_t>(height - 1 - y) * padded,
                bgr + static_cast<std::size_t>(y) * stride, row);
  }
  return file;
}

void WriteBmp24(const std::string& path, const std::uint8_t* bgr, int width, int height,
                std::size_t stride) {
  const std::vector<std::uint8_t> file = EncodeBmp24(bgr, width, height, stride);
  // A still goes into a folder the user chose; a missing one is an error.
  const std::error_code error = platform::system::WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), 0644,
      platform::system::MissingFolders::kFail);
  if (error) throw std::runtime_error("Cannot write " + path + ": " + error.message());
}

}  // namespace platform::capture
