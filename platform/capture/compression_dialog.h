// The Compression dialog: the MJPEG quality (1-100) of captures, and for a
// camera that sends JPEG frames the choice to record those as they come.
#pragma once

#include <QDialog>
#include <functional>

namespace platform::capture {

struct CompressionChoice {
  int quality = 85;
  bool cameraJpeg = false;       // record the camera's own JPEG frames
  bool cameraSendsJpeg = false;  // offer that choice at all
};

class CompressionDialog : public QDialog {
 public:
  using Apply = std::function<void(int quality)>;
  using ApplyCameraJpeg = std::function<void(bool on)>;

  // Editors: "qualitySlider", "qualitySpin" and "cameraJpegCheck"; the
  // quality is disabled while the camera's own frames are chosen.
  CompressionDialog(QWidget* parent, const CompressionChoice& choice, Apply apply,
                    ApplyCameraJpeg applyCameraJpeg);
};

}  // namespace platform::capture
