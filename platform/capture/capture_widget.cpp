/*
 * Shows a CaptureSession's newest frame in a Qt widget and runs the driver dialogs over it. The
 * constructor hooks two session callbacks: a new frame asks for a repaint only while preview is on
 * and someone can see the picture, while any other change in what the area shows always repaints.
 * paintEvent pulls the latest picture, letterboxes it into the widget, has the scaler produce it
 * at the screen's pixel size and paints the bars black; with no picture it paints black with a
 * lost-camera or no-camera message. Each dialog runs through RunDialog, which brackets exec() with
 * the session's BeginDialog and EndDialog.
 */
#include "platform/capture/capture_widget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include "platform/capture/audio_format_dialog.h"
#include "platform/capture/compression_dialog.h"
#include "platform/capture/format_dialog.h"
#include "platform/capture/letterbox.h"
#include "platform/capture/source_dialog.h"

namespace platform::capture {
namespace {

constexpr const char* kNoCameraText = "No camera found";
// The session's lost reason is appended after this prefix.
constexpr const char* kCameraLostText = "Camera lost: ";

}  // namespace

// headless_ is fixed here from the Qt platform plugin: "offscreen" and "minimal" have no display,
// so frames are kept in the session but never painted.
CaptureWidget::CaptureWidget(QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<CaptureSession>()),
      headless_(QGuiApplication::platformName() == QLatin1String("offscreen") ||
                QGuiApplication::platformName() == QLatin1String("minimal")) {
  // Every paint covers all pixels (picture plus bars, or a full black fill), so Qt is told not to
  // clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
  session_->SetPictureObserver(
      [this] {
        // Skipping the repaint here costs nothing: the frame stays in the session and the next
        // paint pulls the newest one.
        if (preview_ && IsPictureShown()) update();
      },
      [this] { update(); });
}

CaptureWidget::~CaptureWidget() = default;

void CaptureWidget::SetPreview(bool on) {
  preview_ = on;
  update();
}

void CaptureWidget::ShowSourceDialog() {
  // Without a connected driver there are no controls to show, so the call does nothing;
  // HasSourceDialog reports the same condition.
  if (!session_->IsConnected()) return;
  CaptureSession& session = *session_;
  // The callback holds the session by reference; the dialog lives only inside this function, so
  // the reference never outlives the session.
  SourceDialog dialog(
      this, QString::fromStdString(session.ConnectedName()), session.SourceControls(),
      [&session](std::uint32_t id, std::int32_t value) { session.SetSourceControl(id, value); });
  RunDialog(dialog);
}

void CaptureWidget::ShowFormatDialog() {
  if (!session_->IsConnected()) return;
  CaptureSession& session = *session_;
  FormatDialog dialog(this, session.Formats(), session.Format(),
                      [&session](const FormatChoice& choice) { session.SetFormat(choice); });
  RunDialog(dialog);
}

void CaptureWidget::ShowCompressionDialog() {
  CaptureSession& session = *session_;
  const CompressionChoice choice{session.JpegQuality(), session.CameraJpeg(),
                                 session.CarriesJpeg()};
  CompressionDialog dialog(
      this, choice, [&session](int quality) { session.SetJpegQuality(quality); },
      [&session](bool on) { session.SetCameraJpeg(on); });
  RunDialog(dialog);
}

void CaptureWidget::ShowAudioFormatDialog() {
  CaptureSession& session = *session_;
  AudioFormatDialog dialog(this, session.GetAudioFormat(), [&session](const AudioFormat& format) {
    session.SetAudioFormat(format);
  });
  RunDialog(dialog);
}

// A slider sends many values: the file is written once, when the dialog closes.
void CaptureWidget::RunDialog(QDialog& dialog) {
  // The order matters: the session stops storing each change before exec() starts sending values,
  // and EndDialog runs only after the dialog has closed.
  session_->BeginDialog();
  dialog.exec();
  session_->EndDialog();
}

// Nobody sees a picture in a hidden or minimised window, nor without a
// display: then frames are not painted, only kept for when it shows.
bool CaptureWidget::IsPictureShown() const {
  // window() is the top-level window, so a minimised main window hides the picture even though
  // this widget itself still counts as visible.
  return !headless_ && isVisible() && !window()->isMinimized();
}

void CaptureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With preview off an empty Picture is used, so the area falls through to the black fill and any
  // message.
  const Picture picture = preview_ ? session_->LatestPicture() : Picture{};
  if (picture.data) {
    // The camera's shape, whatever the window's: bars fill the rest.
    const QRect box = LetterboxRect(QSize(picture.width, picture.height), rect());
    const qreal ratio = devicePixelRatioF();
    // Example: a 320x240 box at a device pixel ratio of 1.5 asks the scaler for 480x360 pixels.
    const QSize pixels(qRound(box.width() * ratio), qRound(box.height() * ratio));
    const QImage& image =
        scaler_.Scale(picture.data.get(), picture.width, picture.height, pixels, picture.number);
    // Subtracting the box from the whole area leaves only the strips around it, so the bars are
    // filled without painting under the image.
    const QRegion bars = QRegion(rect()).subtracted(box);
    for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
    // Already at the window's pixel size: drawn without scaling.
    if (!image.isNull()) painter.drawImage(QRectF(box), image);
    return;
  }
  painter.fillRect(rect(), Qt::black);
  QString text;
  // A lost camera takes precedence over the no-camera text, because the lost driver stays
  // selected.
  if (session_->IsLost()) {
    text = QString::fromUtf8(kCameraLostText) + QString::fromStdString(session_->LostReason());
  } else if (!session_->HasDrivers()) {
    text = QString::fromUtf8(kNoCameraText);
  }
  // Drivers present and none lost, but no frame yet or preview off: the area stays plain black.
  if (text.isEmpty()) return;
  painter.setPen(Qt::white);
  // The text keeps an 8-pixel margin on each side and wraps when it is long.
  painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace platform::capture
