// The snapshot as a JPEG file: SaveJPG writes any image buffer, SaveJPGPic
// turns the snapshot bitmap of a recording into "StillShot.jpg" beside it.
#pragma once

#include <QImage>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/imaging/dib_section.h"

namespace orvantix {

// The error SaveJPG raises, with its number and source.
class JpegExportError : public std::runtime_error {
 public:
  static constexpr int kNumber = 26001;
  JpegExportError(const std::string& source, const std::string& description)
      : std::runtime_error(description), source_(source) {}
  int Number() const { return kNumber; }
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
};

// Writes the buffer to `sFile` at quality `lQuality` (1-100). A file that
// is replaced is deleted first (a failed write leaves none), and the new
// file gets its access and modification times and its permissions back.
// Throws JpegExportError when the encoder fails, std::system_error when the
// old file cannot be deleted.
bool SaveJPG(const cDIBSection& cDib, const std::string& sFile, int lQuality);

class SnapshotExport {
 public:
  using TraceFunction = std::function<void(const std::string&, const std::string&)>;
  explicit SnapshotExport(TraceFunction trace) : trace_(std::move(trace)) {}

  // Loads the bitmap at `snapshotDib` and writes `vidPath` + "StillShot.jpg"
  // at quality 90. False when any step fails; nothing is thrown.
  bool SaveJPGPic(const std::string& snapshotDib, const std::string& vidPath);

  const std::string& SnapshotJpg() const { return snapshotJpg_; }
  // The last snapshot loaded; it stays after the export.
  const QImage& Picture1() const { return picture1_; }

 private:
  TraceFunction trace_;
  std::string snapshotJpg_;
  QImage picture1_;
};

}  // namespace orvantix
