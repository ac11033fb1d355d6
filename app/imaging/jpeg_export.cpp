/*
 * Writes a pixel buffer to a JPEG file through the platform JPEG library. SaveJPG initialises the
 * encoder, deletes any file it replaces, passes the buffer's geometry and bytes, and writes. It
 * then gives the new file the old one's times and permissions. EncoderScope frees the encoder on
 * every exit after initialisation. SaveJPGPic loads the snapshot bitmap, converts it and calls
 * SaveJPG, turning any std::exception into false.
 */
#include "app/imaging/jpeg_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/jpeg/jpeg_library.h"

namespace orvantix {

namespace {

constexpr int kSnapshotQuality = 90;

// The program's name without extension, then the module's.
std::string ErrorSource() {
  // "orvantix.bin" becomes "orvantix"; a name whose only dot is its first character is kept whole.
  std::string name = program_invocation_short_name;
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".mIntelJPEGLibrary";
}

std::int32_t PadBytes(const cDIBSection& dib) {
  // Bytes after the last pixel of each row: width 5 gives 16 - 15 = 1.
  const long long pad = static_cast<long long>(dib.BytesPerScanLine()) - 3LL * dib.Width();
  if (pad > 0x7fffffffLL || pad < -0x7fffffffLL - 1) throw std::overflow_error("Overflow");
  return static_cast<std::int32_t>(pad);
}

// Frees the encoder whichever way the write ends.
class EncoderScope {
 public:
  explicit EncoderScope(platform::jpeg::JpegCoreProperties& properties)
      : properties_(properties) {}
  ~EncoderScope() { platform::jpeg::JpegFree(properties_); }
  EncoderScope(const EncoderScope&) = delete;
  EncoderScope& operator=(const EncoderScope&) = delete;

 private:
  platform::jpeg::JpegCoreProperties& properties_;
};

}  // namespace

bool SaveJPG(const cDIBSection& cDib, const std::string& sFile, int lQuality) {
  namespace jpeg = platform::jpeg;
  jpeg::JpegCoreProperties properties;
  if (const int code = jpeg::JpegInit(properties); code != jpeg::kJpegOk)
    throw JpegExportError(ErrorSource(),
                          "Failed to initialise the IJL library: " + std::to_string(code));
  // Created only after a successful JpegInit, so JpegFree runs only on a started encoder,
  // including when a later step throws.
  EncoderScope encoder(properties);

  // The file being replaced: its times and permissions go to the new one.
  std::optional<struct stat> replaced;
  struct stat info {};
  // A missing file skips this; a failed delete throws before anything is written.
  if (::stat(sFile.c_str(), &info) == 0) {
    replaced = info;
    if (::unlink(sFile.c_str()) != 0)
      throw std::system_error(errno, std::system_category(), "Cannot delete " + sFile);
  }

  properties.DIBWidth = cDib.Width();
  properties.DIBHeight = -cDib.Height();
  properties.DIBBytes = cDib.DIBSectionBitsPtr();
  properties.DIBPadBytes = PadBytes(cDib);
  properties.JPGFile = sFile;
  properties.JPGWidth = cDib.Width();
  properties.JPGHeight = cDib.Height();
  properties.jquality = lQuality;

  if (const int code = jpeg::JpegWrite(properties, jpeg::kWriteWholeImage); code != jpeg::kJpegOk)
    throw JpegExportError(ErrorSource(), "Failed to save to JPG " + std::to_string(code));

  if (replaced) {
    // 07777 keeps the permission, setuid, setgid and sticky bits; neither call's result is
    // checked, so true comes back regardless.
    const struct timespec times[2] = {replaced->st_atim, replaced->st_mtim};
    ::utimensat(AT_FDCWD, sFile.c_str(), times, 0);
    ::chmod(sFile.c_str(), replaced->st_mode & 07777);
  }
  return true;
}

bool SnapshotExport::SaveJPGPic(const std::string& snapshotDib, const std::string& vidPath) {
  try {
    trace_("SaveJPGPic", "Step 1");
    QImage picture;
    // A load failure returns false before picture1_ and snapshotJpg_ change.
    if (!picture.load(QString::fromStdString(snapshotDib), "BMP")) return false;
    picture1_ = picture;
    cDIBSection dib;
    trace_("SaveJPGPic", "Step 2");
    dib.CreateFromPicture(picture1_);
    snapshotJpg_ = vidPath + "StillShot.jpg";
    trace_("SaveJPGPic", "Step 3");
    return SaveJPG(dib, snapshotJpg_, kSnapshotQuality);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvantix
