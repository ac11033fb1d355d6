// A small JPEG encoding library in the shape the snapshot export expects:
// a properties record that Init prepares, Write fills from a 24-bit
// blue-green-red picture in memory into a file, and Free releases. Every
// call answers with a code, 0 for success.
#pragma once

#include <cstdint>
#include <string>

namespace platform::jpeg {

enum JpegCode : int {
  kJpegOk = 0,
  kJpegNotInitialized = -1,  // Write or Free without a successful Init
  kJpegBadParameter = -2,    // no pixels, a size of 0, pad bytes that do not fit
  kJpegEncodeFailed = -3,    // the encoder refused the picture
  kJpegFileFailed = -4,      // the file could not be written
  kJpegNoEncoder = -5,       // the encoder could not be set up
};

// Write's one mode: the whole picture to the file named in JPGFile.
inline constexpr int kWriteWholeImage = 8;

struct JpegCoreProperties {
  // The picture: 3 bytes a pixel, blue, green, red. A negative DIBHeight
  // means the rows are stored bottom-up; each row is followed by
  // DIBPadBytes bytes of padding.
  const std::uint8_t* DIBBytes = nullptr;
  std::int32_t DIBWidth = 0;
  std::int32_t DIBHeight = 0;
  std::int32_t DIBPadBytes = 0;
  // The file: its path and size (the size of the picture; no scaling).
  std::string JPGFile;
  std::int32_t JPGWidth = 0;
  std::int32_t JPGHeight = 0;
  std::int32_t jquality = 75;  // 1-100

  void* encoder = nullptr;  // owned between Init and Free
};

int JpegInit(JpegCoreProperties& properties);
int JpegWrite(JpegCoreProperties& properties, int mode);
int JpegFree(JpegCoreProperties& properties);

}  // namespace platform::jpeg
