// The capture control's working part, without a window: it connects the
// chosen driver, runs its preview pipeline and the capture branch, raises
// the frame and status events, writes stills, keeps each device's dialog
// settings and connects a lost camera again. It needs only an event loop
// (QCoreApplication); CaptureWidget paints its picture and shows the
// dialogs. The members named as in CaptureControl keep its contract.
//
// Threads: GStreamer's streaming threads never call into the program. They
// only post to the session's thread, which pulls the newest frame and raises
// the events there; a frame that was replaced meanwhile is never seen.
//
// A connected driver that fails, ends or stops giving frames is lost: the
// session reports it, keeps the driver selected and connects it again after
// a growing delay, until it is back or another driver is chosen.
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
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
#include "platform/capture/device_choices.h"
#include "platform/capture/driver_catalog.h"
#include "platform/capture/driver_settings.h"
#include "platform/capture/lost_camera.h"
#include "platform/capture/picture_controls.h"

typedef struct _GstMessage GstMessage;

namespace platform::capture {

class AudioInput;
class EventDispatcher;
class FrameView;
class PreviewPipeline;
class RecordingBranch;

// The newest frame, for whoever shows it: packed 24-bit BGR rows that stay
// valid while the picture is held. number counts frames, so a painter knows
// a new one from the same one shown again.
struct Picture {
  std::shared_ptr<const std::uint8_t> data;
  int width = 0;
  int height = 0;
  std::uint64_t number = 0;
};

class CaptureSession : public QObject {
 public:
  explicit CaptureSession(QObject* parent = nullptr);
  ~CaptureSession() override;

  // As in CaptureControl.
  void SetEventSink(CaptureEvents* sink);
  std::string DriverName(int index);
  std::string DriverVersion(int index);
  int DriverIndex() const { return driverIndex_; }
  void SetDriverIndex(int index);
  bool HasAudio() const;
  bool CaptureAudio() const { return captureAudio_; }
  void SetCaptureAudio(bool on) { captureAudio_ = on; }
  std::int32_t FrameRate() const { return frameRate_; }
  void SetFrameRate(std::int32_t fps);
  std::string CaptureFile() const { return captureFile_; }
  void SetCaptureFile(const std::string& path) { captureFile_ = path; }
  void StartCapture();
  void StopCapture();
  bool IsCapturing() const { return capturing_; }
  std::uint64_t FramesCaptured() const;
  void SaveFrameDib(const std::string& path);
  void SetOption(int number, int value);
  std::optional<int> Option(int number) const;

  // A driver is connected and its preview runs.
  bool IsConnected() const { return pipeline_ != nullptr; }
  // The connected driver's name; empty without one.
  std::string ConnectedName() const;
  // Whether any driver was found when they were last looked at.
  bool HasDrivers() const { return !drivers_.Empty(); }
  // The driver is lost and tries to connect it again are under way.
  bool IsLost() const { return lost_.IsLost(); }
  const std::string& LostReason() const { return lost_.Reason(); }

  // Where each device's dialog settings are kept; without one they are not
  // kept. Set it before connecting a driver.
  void SetSettingsFile(const std::filesystem::path& file);
  // While a dialog is open its changes are not stored one by one; they are
  // stored when it closes (EndDialog).
  void BeginDialog();
  void EndDialog();

  // The settings behind the driver dialogs.
  std::vector<DriverControl> SourceControls() const;
  void SetSourceControl(std::uint32_t id, std::int32_t value);
  std::vector<FormatOption> Formats() const;
  FormatChoice Format() const { return format_; }
  void SetFormat(const FormatChoice& format);
  int JpegQuality() const { return choices_.JpegQuality(); }
  void SetJpegQuality(int quality);
  // A camera that sends JPEG frames: record them as they come (no quality).
  bool CameraJpeg() const { return choices_.CameraJpeg(); }
  void SetCameraJpeg(bool on);
  // The connected camera sends JPEG frames.
  bool CarriesJpeg() const;
  AudioFormat GetAudioFormat() const { return choices_.Audio(); }
  void SetAudioFormat(const AudioFormat& format);

  // The newest frame; empty without one.
  Picture LatestPicture() const;
  // newFrame runs when a frame arrives, before its events; changed when
  // what a picture area shows changes otherwise (the driver went, was lost
  // or is back). Both on the session's thread.
  void SetPictureObserver(std::function<void()> newFrame, std::function<void()> changed);

 private:
  void Connect(const DriverEntry& driver, std::chrono::milliseconds timeout);
  void Disconnect();
  void Reconnect(const FormatChoice& previous);
  void ApplyPendingChanges();
  void LoadDeviceSettings(const DriverEntry& driver);
  void SaveDeviceSettings();
  void CheckForStall();
  void RetryLostDriver();
  void FinishCapture(bool waitForFrame);
  void AfterFinish();
  bool WaitProcessingEvents(const std::function<bool()>& done, const QDeadlineTimer& deadline);
  void PictureChanged();

  void OnSampleReady();
  void OnBusMessage(std::uint64_t session, GstMessage* message, const std::string& branch);
  void OnSourceEnded(std::uint64_t session);
  void OnSourceFailed(const std::string& text);
  void OnCaptureFailed(const std::string& text);

  std::unique_ptr<EventDispatcher> events_;
  std::unique_ptr<AudioInput> audio_;
  DriverCatalog drivers_;
  std::unique_ptr<DriverEntry> connected_;
  LostCamera lost_;
  QTimer stallTimer_;
  DeviceChoices choices_;
  PictureControls controls_;
  std::unique_ptr<PreviewPipeline> pipeline_;
  std::unique_ptr<RecordingBranch> recording_;
  std::uint64_t lastFramesCaptured_ = 0;  // of the capture that ended last
  // The newest frame, for the picture and stills.
  std::shared_ptr<const FrameView> lastFrame_;
  std::uint64_t frameNumber_ = 0;
  std::atomic<bool> samplePending_{false};
  std::function<void()> onNewFrame_;
  std::function<void()> onPictureChanged_;

  std::uint64_t sessionId_ = 0;
  std::uint64_t captureCount_ = 0;
  int driverIndex_ = -1;
  std::int32_t frameRate_ = 15;
  std::string captureFile_;
  bool captureAudio_ = false;
  bool capturing_ = false;
  bool finishing_ = false;
  bool abortFinish_ = false;
  bool ratePending_ = false;
  bool formatPending_ = false;
  std::optional<std::string> deferredFailure_;
  FormatChoice format_;
  FormatChoice pendingFormat_;
  std::array<std::optional<int>, 9> options_;
};

}  // namespace platform::capture
