/*
 * Builds the compression dialog: a check box for keeping the camera's own JPEG frames, and a
 * linked slider and spin box for the quality. Each change goes straight to a callback: the spin
 * box reports the quality, and a slider move reaches it through the link; the check box reports
 * its state and turns the quality editors off or on. There is no OK or Cancel, because every
 * change has already been applied when it is made.
 */
#include "platform/capture/compression_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace platform::capture {

CompressionDialog::CompressionDialog(QWidget* parent, const CompressionChoice& choice, Apply apply,
                                     ApplyCameraJpeg applyCameraJpeg)
    : QDialog(parent) {
  setObjectName("CompressionDialog");
  setWindowTitle(tr("Video Compression"));
  auto* layout = new QVBoxLayout(this);
  auto* own = new QCheckBox(tr("Keep the camera's own JPEG frames"));
  own->setObjectName("cameraJpegCheck");
  // When the camera sends no JPEG, the box is disabled and shown unchecked even if the stored
  // choice is on.
  own->setEnabled(choice.cameraSendsJpeg);
  own->setChecked(choice.cameraSendsJpeg && choice.cameraJpeg);
  if (!choice.cameraSendsJpeg) own->setToolTip(tr("This camera does not send JPEG frames"));
  layout->addWidget(own);
  layout->addWidget(new QLabel(tr("Motion JPEG quality")));
  auto* row = new QHBoxLayout;
  auto* slider = new QSlider(Qt::Horizontal);
  auto* spin = new QSpinBox;
  slider->setObjectName("qualitySlider");
  spin->setObjectName("qualitySpin");
  slider->setRange(1, 100);
  spin->setRange(1, 100);
  // Both editors clamp to 1..100, so a stored quality of 0 would show as 1.
  slider->setValue(choice.quality);
  spin->setValue(choice.quality);
  row->addWidget(slider, 1);
  row->addWidget(spin);
  layout->addLayout(row);
  auto enableQuality = [slider, spin](bool cameraJpeg) {
    slider->setEnabled(!cameraJpeg);
    spin->setEnabled(!cameraJpeg);
  };
  // Editors start disabled if the camera's own frames are already chosen.
  enableQuality(own->isChecked());
  // The two-way link ends itself, because setValue emits valueChanged only on a real change; the
  // initial values are set before any connection, so building the dialog applies nothing.
  connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
  connect(spin, qOverload<int>(&QSpinBox::valueChanged), slider, &QSlider::setValue);
  // Only the spin box reports, so one change reaches apply once, whichever editor was moved.
  connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
          [apply = std::move(apply)](int value) { apply(value); });
  connect(own, &QCheckBox::toggled, this,
          [enableQuality, applyCameraJpeg = std::move(applyCameraJpeg)](bool on) {
            enableQuality(on);
            applyCameraJpeg(on);
          });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // Close (and Escape) emit rejected; it is mapped to accept, so the dialog always ends accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace platform::capture
