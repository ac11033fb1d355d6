// Kelvra, the capture control of the main window: a CaptureSession (the
// drivers, pipelines, captures and events; see there) with the window's
// part of the control, the live picture and the driver dialogs. Every
// CaptureControl member is the session's, except the dialogs and the
// display, which are the widget's own.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture_control.h"
#include "platform/capture/capture_session.h"
#include "platform/capture/driver_settings.h"
#include "platform/capture/preview_scaler.h"

// A forward declaration is enough, because RunDialog only takes a reference.
class QDialog;

namespace platform::capture {

// Implements CaptureControl by forwarding nearly every member to the owned session; the widget
// itself handles painting, the dialogs, the preview flag and the overlay flag.
class CaptureWidget : public QWidget, public CaptureControl {
 public:
  explicit CaptureWidget(QWidget* parent = nullptr);
  ~CaptureWidget() override;

  void SetEventSink(CaptureEvents* sink) override { session_->SetEventSink(sink); }

  std::string DriverName(int index) override { return session_->DriverName(index); }
  std::string DriverVersion(int index) override { return session_->DriverVersion(index); }
  int DriverIndex() const override { return session_->DriverIndex(); }
  void SetDriverIndex(int index) override { session_->SetDriverIndex(index); }

  // Both dialog checks follow the connection, matching the early returns in ShowSourceDialog and
  // ShowFormatDialog.
  bool HasSourceDialog() const override { return session_->IsConnected(); }
  bool HasFormatDialog() const override { return session_->IsConnected(); }
  void ShowSourceDialog() override;
  void ShowFormatDialog() override;
  void ShowCompressionDialog() override;
  void ShowAudioFormatDialog() override;

  bool HasAudio() const override { return session_->HasAudio(); }
  bool CaptureAudio() const override { return session_->CaptureAudio(); }
  void SetCaptureAudio(bool on) override { session_->SetCaptureAudio(on); }

  std::int32_t FrameRate() const override { return session_->FrameRate(); }
  void SetFrameRate(std::int32_t fps) override { session_->SetFrameRate(fps); }

  std::string CaptureFile() const override { return session_->CaptureFile(); }
  void SetCaptureFile(const std::string& path) override { session_->SetCaptureFile(path); }
  void StartCapture() override { session_->StartCapture(); }
  void StopCapture() override { session_->StopCapture(); }
  std::uint64_t FramesCaptured() const override { return session_->FramesCaptured(); }
  bool IsCapturing() const override { return session_->IsCapturing(); }

  // The control reports no overlay support.
  bool HasOverlay() const override { return false; }
  void SetOverlay(bool on) override { overlay_ = on; }
  // Defined out of line because it also repaints, so turning preview off blanks the area at once.
  void SetPreview(bool on) override;

  void SaveFrameDib(const std::string& path) override { session_->SaveFrameDib(path); }
  void SetOption(int number, int value) override { session_->SetOption(number, value); }

  // The session's own members, for the program and for tests.
  void SetSettingsFile(const std::filesystem::path& file) { session_->SetSettingsFile(file); }
  // While this is true, paintEvent shows the lost reason in place of a picture.
  bool IsLost() const { return session_->IsLost(); }
  std::vector<DriverControl> SourceControls() const { return session_->SourceControls(); }
  void SetSourceControl(std::uint32_t id, std::int32_t value) {
    session_->SetSourceControl(id, value);
  }
  std::vector<FormatOption> Formats() const { return session_->Formats(); }
  FormatChoice Format() const { return session_->Format(); }
  void SetFormat(const FormatChoice& format) { session_->SetFormat(format); }
  int JpegQuality() const { return session_->JpegQuality(); }
  void SetJpegQuality(int quality) { session_->SetJpegQuality(quality); }
  bool CameraJpeg() const { return session_->CameraJpeg(); }
  void SetCameraJpeg(bool on) { session_->SetCameraJpeg(on); }
  AudioFormat GetAudioFormat() const { return session_->GetAudioFormat(); }
  void SetAudioFormat(const AudioFormat& format) { session_->SetAudioFormat(format); }
  std::optional<int> Option(int number) const { return session_->Option(number); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The preferred size is twice the 160x120 minimum set in the constructor.
  QSize sizeHint() const override { return {320, 240}; }

 private:
  void RunDialog(QDialog& dialog);
  bool IsPictureShown() const;

  // Created in the constructor without a Qt parent; the unique_ptr alone ties the session's
  // lifetime to the widget's.
  std::unique_ptr<CaptureSession> session_;
  // Kept across paints, so it is reused from one frame to the next.
  PreviewScaler scaler_;
  bool headless_;  // no display: nobody sees the picture
  bool overlay_ = false;
  // On by default, so frames show as soon as the session has one.
  bool preview_ = true;
};

}  // namespace platform::capture
