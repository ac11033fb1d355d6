/*
 * Encodes a 24-bit blue-green-red picture in memory into a JPEG file with TurboJPEG. JpegInit
 * creates the compressor handle in the properties record and keeps an existing one on later calls.
 * JpegWrite checks the sizes, compresses with 4:2:0 chroma subsampling and writes the file
 * atomically. JpegFree destroys the handle, after which Write answers kJpegNotInitialized until
 * Init runs again.
 */
#include "platform/jpeg/jpeg_library.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/system/atomic_file.h"

namespace platform::jpeg {

namespace {

// Releases TurboJPEG's output buffer with the library's own free.
struct TjFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

bool SizesFit(const JpegCoreProperties& p) {
  // DIBHeight may be negative for bottom-up rows but not zero, and the padding may be zero.
  if (!p.DIBBytes || p.DIBWidth <= 0 || p.DIBHeight == 0 || p.DIBPadBytes < 0) return false;
  if (p.JPGWidth != p.DIBWidth || p.JPGHeight != std::abs(p.DIBHeight)) return false;
  if (p.jquality < 1 || p.jquality > 100) return false;
  // The pitch is computed in long long. Example: width 640 with no padding gives 1920. A pitch
  // beyond the int range is refused because tjCompress2 takes an int.
  const long long pitch = 3LL * p.DIBWidth + p.DIBPadBytes;
  return pitch <= 0x7fffffffLL;
}

}  // namespace

int JpegInit(JpegCoreProperties& properties) {
  if (properties.encoder) return kJpegOk;
  properties.encoder = tjInitCompress();
  return properties.encoder ? kJpegOk : kJpegNoEncoder;
}

int JpegWrite(JpegCoreProperties& properties, int mode) {
  if (!properties.encoder) return kJpegNotInitialized;
  if (mode != kWriteWholeImage || !SizesFit(properties) || properties.JPGFile.empty())
    return kJpegBadParameter;

  const int width = properties.DIBWidth;
  const int height = std::abs(properties.DIBHeight);
  const int pitch = 3 * width + properties.DIBPadBytes;
  // A negative height means bottom-up rows, which TJFLAG_BOTTOMUP tells the encoder.
  const int flags = properties.DIBHeight < 0 ? TJFLAG_BOTTOMUP : 0;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(static_cast<tjhandle>(properties.encoder), properties.DIBBytes, width, pitch,
                  height, TJPF_BGR, &jpeg, &size, TJSAMP_420, properties.jquality, flags) != 0) {
    // Freed here because no owner exists yet on this path.
    tjFree(jpeg);
    return kJpegEncodeFailed;
  }
  const std::unique_ptr<unsigned char, TjFree> owned(jpeg);
  // Written aside and renamed: a failed write never leaves half a picture.
  const std::error_code ec = system::WriteFileAtomically(
      properties.JPGFile, std::string_view(reinterpret_cast<const char*>(jpeg), size), 0644,
      system::MissingFolders::kFail);
  return ec ? kJpegFileFailed : kJpegOk;
}

int JpegFree(JpegCoreProperties& properties) {
  if (!properties.encoder) return kJpegNotInitialized;
  tjDestroy(static_cast<tjhandle>(properties.encoder));
  properties.encoder = nullptr;
  return kJpegOk;
}

}  // namespace platform::jpeg
