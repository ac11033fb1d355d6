// Kelvra, the capture control of the main window, over GStreamer. It shows
// the live picture of the connected driver, raises the frame events and
// writes captures and stills; see CaptureControl for the contract.
//
// Threads: GStreamer's streaming threads never call into the program. They
// only post to the UI thread, which pulls the newest frame and raises the
// events there. Status texts come through StatusCallback with CaptureStatus
// codes.
//
// A connected driver that fails, ends or stops giving frames is lost: the
// control reports it, keeps the driver selected and connects it again after
// a growing delay, until it is back or another driver is chosen.
#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture_control.h"
#include "platform/capture/device_settings_file.h"
#include "platform/capture/driver_settings.h"
#include "platform/capture/reconnect_delay.h"

typedef struct _GstMessage GstMessage;
class QDialog;

namespace platform::capture {

struct DriverEntry;
class AudioInput;
class EventDispatcher;
class PreviewPipeline;
class RecordingBranch;
class SceneRenderer;

class CaptureWidget : public QWidget, public CaptureControl {
 public:
  explicit CaptureWidget(QWidget* parent = nullptr);
  ~CaptureWidget() override;

  void SetEventSink(CaptureEvents* sink) override;

  std::string DriverName(int index) override;
  std::string DriverVersion(int index) override;
  int DriverIndex() const override { return driverIndex_; }
  void SetDriverIndex(int index) override;

  bool HasSourceDialog() const override;
  bool HasFormatDialog() const override;
  void ShowSourceDialog() override;
  void ShowFormatDialog() override;
  void ShowCompressionDialog() override;
  void ShowAudioFormatDialog() override;

  bool HasAudio() const override;
  bool CaptureAudio() const override { return captureAudio_; }
  void SetCaptureAudio(bool on) override { captureAudio_ = on; }

  std::int32_t FrameRate() const override { return frameRate_; }
  void SetFrameRate(std::int32_t fps) override;

  std::string CaptureFile() const override { return captureFile_; }
  void SetCaptureFile(const std::string& path) override { captureFile_ = path; }
  void StartCapture() override;
  void StopCapture() override;
  std::uint64_t FramesCaptured() const override;
  bool IsCapturing() const override { return capturing_; }

  bool HasOverlay() const override { return false; }
  void SetOverlay(bool on) override { overlay_ = on; }
  void SetPreview(bool on) override;

  void SaveFrameDib(const std::string& path) override;
  void SetOption(int number, int value) override;

  // Where each device's dialog settings are kept; without one they are not
  // kept. Set it before connecting a driver.
  void SetSettingsFile(const std::filesystem::path& file);
  // The driver is lost and tries to connect it again are under way.
  bool IsLost() const { return lost_ != nullptr; }

  // The settings behind the driver dialogs, for the dialogs and for tests.
  std::vector<DriverControl> SourceControls() const;
  void SetSourceControl(std::uint32_t id, std::int32_t value);
  std::vector<FormatOption> Formats() const;
  FormatChoice Format() const { return format_; }
  void SetFormat(const FormatChoice& format);
  int JpegQuality() const { return jpegQuality_; }
  void SetJpegQuality(int quality);
  // A camera that sends JPEG frames: record them as they come (no quality).
  bool CameraJpeg() const { return cameraJpeg_; }
  void SetCameraJpeg(bool on);
  AudioFormat GetAudioFormat() const { return audioFormat_; }
  void SetAudioFormat(const AudioFormat& format);
  std::optional<int> Option(int number) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override { return {320, 240}; }

 private:
  void RefreshDrivers();
  void Connect(const DriverEntry& driver, std::chrono::milliseconds timeout);
  void Disconnect();
  void Reconnect(const FormatChoice& previous);
  void ApplyPendingChanges();
  void LoadDeviceSettings(const DriverEntry& driver);
  void ApplyDeviceControls();
  void SaveDeviceSettings();
  void ApplyControl(std::uint32_t id, std::int32_t value);
  void RunDialog(QDialog& dialog);
  void CheckForStall();
  void RetryLostDriver();
  void FinishCapture(bool waitForFrame);
  void AfterFinish();
  bool WaitProcessingEvents(const std::function<bool()>& done, const QDeadlineTimer& deadline);

  void OnSampleReady();
  bool IsPictureShown() const;
  void OnBusMessage(std::uint64_t session, GstMessage* message, const std::string& branch);
  void OnSourceEnded(std::uint64_t session);
  void OnSourceFailed(const std::string& text);
  void OnCaptureFailed(const std::string& text);

  std::unique_ptr<EventDispatcher> events_;
  std::unique_ptr<AudioInput> audio_;
  std::vector<DriverEntry> drivers_;
  std::unique_ptr<DriverEntry> connected_;
  std::unique_ptr<DriverEntry> lost_;  // the driver to connect again
  std::string lostReason_;
  ReconnectDelay retryDelay_;
  QTimer retryTimer_;
  QTimer stallTimer_;
  std::unique_ptr<DeviceSettingsFile> settingsFile_;
  DeviceSettings deviceSettings_;  // of the connected driver
  bool dialogOpen_ = false;        // its settings are stored when it closes
  bool environmentReported_ = false;
  std::shared_ptr<SceneRenderer> scene_;
  std::unique_ptr<PreviewPipeline> session_;
  std::unique_ptr<RecordingBranch> recording_;
  std::uint64_t lastFramesCaptured_ = 0;  // of the capture that ended last
  struct LastFrame;
  std::unique_ptr<LastFrame> lastFrame_;  // the newest frame, for painting and stills
  std::atomic<bool> samplePending_{false};
  bool headless_;  // no display: nobody sees the picture

  std::uint64_t sessionId_ = 0;
  std::uint64_t captureCount_ = 0;
  int driverIndex_ = -1;
  std::int32_t frameRate_ = 15;
  std::string captureFile_;
  bool captureAudio_ = false;
  bool capturing_ = false;
  bool finishing_ = false;
  bool abortFinish_ = false;
  bool overlay_ = false;
  bool preview_ = true;
  bool ratePending_ = false;
  bool formatPending_ = false;
  std::optional<std::string> deferredFailure_;
  FormatChoice format_;
  FormatChoice pendingFormat_;
  int jpegQuality_ = 85;
  bool cameraJpeg_ = true;
  AudioFormat audioFormat_;
  int mediaBrightness_ = 0;
  int mediaContrast_ = 100;
  std::array<std::optional<int>, 9> options_;
};

}  // namespace platform::capture
