#include "platform/capture/capture_widget.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

#include "platform/capture/audio_format_dialog.h"
#include "platform/capture/audio_input.h"
#include "platform/capture/avi_finisher.h"
#include "platform/capture/bmp_writer.h"
#include "platform/capture/compression_dialog.h"
#include "platform/capture/driver_list.h"
#include "platform/capture/event_dispatcher.h"
#include "platform/capture/format_dialog.h"
#include "platform/capture/frame_view.h"
#include "platform/capture/gst_util.h"
#include "platform/capture/letterbox.h"
#include "platform/capture/preview_pipeline.h"
#include "platform/capture/preview_scaler.h"
#include "platform/capture/recording_branch.h"
#include "platform/capture/scene_renderer.h"
#include "platform/capture/source_dialog.h"
#include "platform/capture/source_factory.h"
#include "platform/capture/v4l2_device.h"
#include "platform/system/unique_fd.h"

namespace platform::capture {
namespace {

constexpr std::chrono::milliseconds kStartTimeout{5000};
// A try to get a lost camera back holds the UI thread; it must be short.
constexpr std::chrono::milliseconds kRetryStartTimeout{2000};
// Without a frame for this long (or three frame times, if longer) the
// camera counts as lost; a picture that merely freezes helps nobody.
constexpr std::chrono::milliseconds kStallLimit{5000};
constexpr int kStallCheckMs = 1000;
constexpr const char* kNoCameraText = "No camera found";
constexpr const char* kCameraLostText = "Camera lost: ";
constexpr qint64 kFirstFrameTimeoutMs = 2000;  // longer than a frame at the lowest rate
constexpr qint64 kFinishTimeoutMs = 5000;
constexpr std::int32_t kMinFrameRate = 1;
constexpr std::int32_t kMaxFrameRate = 120;
constexpr std::uint32_t kMediaBrightnessId = 1;
constexpr std::uint32_t kMediaContrastId = 2;

bool IsScene(const DriverEntry& driver) {
  return driver.kind == DriverEntry::Kind::kVirtual &&
         driver.virtualCamera.kind == VirtualCamera::Kind::kScene;
}

bool IsMedia(const DriverEntry& driver) {
  return driver.kind == DriverEntry::Kind::kVirtual && !IsScene(driver);
}

}  // namespace

// Mapped once per frame for the event, the picture and stills alike.
struct CaptureWidget::LastFrame {
  std::shared_ptr<const FrameView> view;
  std::uint64_t number = 0;  // counts frames, so the picture knows a new one
  PreviewScaler scaler;
};

CaptureWidget::CaptureWidget(QWidget* parent)
    : QWidget(parent),
      events_(std::make_unique<EventDispatcher>(this)),
      lastFrame_(std::make_unique<LastFrame>()),
      headless_(QGuiApplication::platformName() == QLatin1String("offscreen") ||
                QGuiApplication::platformName() == QLatin1String("minimal")) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  audio_ = std::make_unique<AudioInput>();
  RefreshDrivers();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] { RetryLostDriver(); });
  stallTimer_.setInterval(kStallCheckMs);
  connect(&stallTimer_, &QTimer::timeout, this, [this] { CheckForStall(); });
}

CaptureWidget::~CaptureWidget() {
  if (recording_) {
    // No event loop here: the branch finishes on GStreamer's threads alone.
    capturing_ = false;
    recording_->RequestFinish();
    const QDeadlineTimer deadline(kFinishTimeoutMs);
    while (!recording_->Finished() && !deadline.hasExpired()) {
      recording_->WaitForChange(std::chrono::milliseconds(50));
    }
    recording_.reset();
  }
  lastFrame_->view.reset();
  session_.reset();
}

void CaptureWidget::SetEventSink(CaptureEvents* sink) { events_->SetSink(sink); }

void CaptureWidget::RefreshDrivers() {
  std::string problem;
  drivers_ = EnumerateDrivers(VirtualCameraFromEnvironment(&problem));
  // Said once: the drivers are looked at more than once at start-up.
  if (!problem.empty() && !environmentReported_) {
    environmentReported_ = true;
    std::cerr << "orvantix: " << problem << '\n';
  }
}

std::string CaptureWidget::DriverName(int index) {
  // Start-up asks for index 0 first: look at the devices afresh then, but
  // never under a running preview, whose index must keep its meaning.
  if (index == 0 && !session_) RefreshDrivers();
  if (index < 0 || index >= static_cast<int>(drivers_.size())) return {};
  return drivers_[index].name;
}

std::string CaptureWidget::DriverVersion(int index) {
  if (index < 0 || index >= static_cast<int>(drivers_.size())) return {};
  return drivers_[index].version;
}

void CaptureWidget::SetDriverIndex(int index) {
  if (finishing_) {
    throw CaptureError(kErrDriverConnect, "The device is busy finishing a capture");
  }
  if (index < 0 || index >= kMaxDrivers || index >= static_cast<int>(drivers_.size())) {
    throw CaptureError(kErrNoDriver, "There is no capture driver " + std::to_string(index));
  }
  if (capturing_) StopCapture();
  const DriverEntry driver = drivers_[index];
  const bool same = connected_ && driverIndex_ == index;
  Disconnect();
  driverIndex_ = -1;
  if (!same) {
    format_ = {};
    mediaBrightness_ = 0;
    mediaContrast_ = 100;
    scene_ = IsScene(driver) ? std::make_shared<SceneRenderer>(driver.virtualCamera.calmSeconds,
                                                               driver.virtualCamera.motionSeconds)
                             : nullptr;
    LoadDeviceSettings(driver);
  }
  try {
    Connect(driver, kStartTimeout);
  } catch (const std::exception& error) {
    std::string reason = error.what();
    // A stored format that the device no longer offers must not cost the device.
    bool connected = false;
    if (!same && deviceSettings_.format && !(format_ == FormatChoice{})) {
      format_ = {};
      try {
        Connect(driver, kStartTimeout);
        connected = true;
      } catch (const std::exception&) {
      }
    }
    if (!connected) {
      events_->PostStatus(kStatusDeviceError, "Device not available: " + reason);
      throw CaptureError(kErrDriverConnect, driver.name + ": " + reason);
    }
  }
  driverIndex_ = index;
}

void CaptureWidget::SetSettingsFile(const std::filesystem::path& file) {
  settingsFile_ = std::make_unique<DeviceSettingsFile>(file);
}

void CaptureWidget::LoadDeviceSettings(const DriverEntry& driver) {
  deviceSettings_ = settingsFile_ ? settingsFile_->Load(driver.name) : DeviceSettings{};
  if (deviceSettings_.format) format_ = *deviceSettings_.format;
  if (deviceSettings_.jpegQuality) jpegQuality_ = std::clamp(*deviceSettings_.jpegQuality, 1, 100);
  // A JPEG camera's frames are recorded as they come unless a quality was
  // chosen for it before that choice existed.
  cameraJpeg_ = deviceSettings_.cameraJpeg.value_or(!deviceSettings_.jpegQuality.has_value());
  if (deviceSettings_.audioFormat) {
    audioFormat_.sampleRate = std::clamp(deviceSettings_.audioFormat->sampleRate, 8000, 192000);
    audioFormat_.channels = std::clamp(deviceSettings_.audioFormat->channels, 1, 2);
  }
}

void CaptureWidget::ApplyDeviceControls() {
  for (const auto& [id, value] : deviceSettings_.controls) ApplyControl(id, value);
}

void CaptureWidget::SaveDeviceSettings() {
  if (!settingsFile_ || dialogOpen_) return;
  const DriverEntry* device = connected_ ? connected_.get() : lost_.get();
  if (!device) return;
  if (const std::error_code error = settingsFile_->Save(device->name, deviceSettings_)) {
    events_->PostStatus(
        kStatusSettingsNotSaved,
        "Device settings not saved in " + settingsFile_->Path().string() + ": " + error.message());
  }
}

void CaptureWidget::Connect(const DriverEntry& driver, std::chrono::milliseconds timeout) {
  format_ = ResolveFormat(driver, format_);
  const std::uint64_t id = ++sessionId_;
  PipelineCallbacks callbacks;
  callbacks.sampleReady = [this] {
    if (!samplePending_.exchange(true)) {
      QMetaObject::invokeMethod(
          this, [this] { OnSampleReady(); }, Qt::QueuedConnection);
    }
  };
  callbacks.message = [this, id](MessagePtr message, std::string branch) {
    std::shared_ptr<GstMessage> shared(message.release(),
                                       [](GstMessage* m) { gst_message_unref(m); });
    QMetaObject::invokeMethod(
        this, [this, id, shared, branch] { OnBusMessage(id, shared.get(), branch); },
        Qt::QueuedConnection);
  };
  callbacks.sourceEnded = [this, id] {
    QMetaObject::invokeMethod(
        this, [this, id] { OnSourceEnded(id); }, Qt::QueuedConnection);
  };
  auto session =
      std::make_unique<PreviewPipeline>(driver, format_, frameRate_, scene_, std::move(callbacks));
  if (IsMedia(driver)) session->SetBalance(mediaBrightness_, mediaContrast_);
  session->Start(timeout);
  session_ = std::move(session);
  connected_ = std::make_unique<DriverEntry>(driver);
  ratePending_ = false;
  ApplyDeviceControls();
  stallTimer_.start();
  events_->PostStatus(kStatusConnected, "Connected to " + driver.name);
}

void CaptureWidget::Disconnect() {
  stallTimer_.stop();
  retryTimer_.stop();
  lost_.reset();
  lostReason_.clear();
  recording_.reset();
  capturing_ = false;
  lastFrame_->view.reset();
  connected_.reset();
  if (session_) {
    session_.reset();
    events_->PostStatus(kStatusPreviewStopped, "Preview stopped");
  }
  update();
}

void CaptureWidget::Reconnect(const FormatChoice& previous) {
  const DriverEntry driver = *connected_;
  const int index = driverIndex_;
  Disconnect();
  try {
    Connect(driver, kStartTimeout);
    return;
  } catch (const std::exception& error) {
    events_->PostStatus(kStatusDeviceError, std::string("Format not available: ") + error.what());
  }
  format_ = previous;
  try {
    Connect(driver, kStartTimeout);
    driverIndex_ = index;
  } catch (const std::exception& error) {
    events_->PostStatus(kStatusDeviceError, std::string("Device not available: ") + error.what());
    driverIndex_ = -1;
  }
}

bool CaptureWidget::HasSourceDialog() const { return session_ != nullptr; }
bool CaptureWidget::HasFormatDialog() const { return session_ != nullptr; }
bool CaptureWidget::HasAudio() const { return audio_->Available(); }

std::vector<DriverControl> CaptureWidget::SourceControls() const {
  if (!connected_) return {};
  if (connected_->kind == DriverEntry::Kind::kV4l2) {
    return V4l2Device(connected_->device).Controls();
  }
  if (scene_) return scene_->ControlList();
  return {DriverControl::Integer(kMediaBrightnessId, "Brightness", -100, 100, 0, mediaBrightness_),
          DriverControl::Integer(kMediaContrastId, "Contrast", 0, 200, 100, mediaContrast_)};
}

void CaptureWidget::SetSourceControl(std::uint32_t id, std::int32_t value) {
  if (!connected_) return;
  ApplyControl(id, value);
  // What the device took, which may be clamped to its range.
  for (const auto& control : SourceControls()) {
    if (control.id == id) deviceSettings_.controls[id] = control.value;
  }
  SaveDeviceSettings();
}

void CaptureWidget::ApplyControl(std::uint32_t id, std::int32_t value) {
  if (!connected_) return;
  if (connected_->kind == DriverEntry::Kind::kV4l2) {
    V4l2Device(connected_->device).SetControl(id, value);
  } else if (scene_) {
    scene_->SetControl(id, value);
  } else {
    if (id == kMediaBrightnessId) mediaBrightness_ = std::clamp(value, -100, 100);
    if (id == kMediaContrastId) mediaContrast_ = std::clamp(value, 0, 200);
    if (session_) session_->SetBalance(mediaBrightness_, mediaContrast_);
  }
}

std::vector<FormatOption> CaptureWidget::Formats() const {
  return connected_ ? FormatOptions(*connected_) : std::vector<FormatOption>{};
}

void CaptureWidget::SetFormat(const FormatChoice& format) {
  if (!connected_) {
    format_ = format;
    return;
  }
  deviceSettings_.format = format;
  SaveDeviceSettings();
  // A running AVI cannot change its frame size: the choice waits for its end.
  if (capturing_ || finishing_) {
    pendingFormat_ = format;
    formatPending_ = true;
    return;
  }
  if (format == format_) return;
  const FormatChoice previous = format_;
  format_ = format;
  Reconnect(previous);
}

void CaptureWidget::SetJpegQuality(int quality) {
  jpegQuality_ = std::clamp(quality, 1, 100);
  if (recording_) recording_->SetJpegQuality(jpegQuality_);
  deviceSettings_.jpegQuality = jpegQuality_;
  SaveDeviceSettings();
}

void CaptureWidget::SetCameraJpeg(bool on) {
  cameraJpeg_ = on;
  deviceSettings_.cameraJpeg = on;
  SaveDeviceSettings();
}

void CaptureWidget::SetAudioFormat(const AudioFormat& format) {
  audioFormat_.sampleRate = std::clamp(format.sampleRate, 8000, 192000);
  audioFormat_.channels = std::clamp(format.channels, 1, 2);
  deviceSettings_.audioFormat = audioFormat_;
  SaveDeviceSettings();
}

void CaptureWidget::ShowSourceDialog() {
  if (!connected_) return;
  SourceDialog dialog(
      this, QString::fromStdString(connected_->name), SourceControls(),
      [this](std::uint32_t id, std::int32_t value) { SetSourceControl(id, value); });
  RunDialog(dialog);
}

void CaptureWidget::ShowFormatDialog() {
  if (!connected_) return;
  FormatDialog dialog(this, Formats(), format_,
                      [this](const FormatChoice& choice) { SetFormat(choice); });
  RunDialog(dialog);
}

void CaptureWidget::ShowCompressionDialog() {
  const CompressionChoice choice{jpegQuality_, cameraJpeg_, session_ && session_->CarriesJpeg()};
  CompressionDialog dialog(
      this, choice, [this](int quality) { SetJpegQuality(quality); },
      [this](bool on) { SetCameraJpeg(on); });
  RunDialog(dialog);
}

void CaptureWidget::ShowAudioFormatDialog() {
  AudioFormatDialog dialog(this, audioFormat_,
                           [this](const AudioFormat& format) { SetAudioFormat(format); });
  RunDialog(dialog);
}

// A slider sends many values: the file is written once, when the dialog closes.
void CaptureWidget::RunDialog(QDialog& dialog) {
  dialogOpen_ = true;
  dialog.exec();
  dialogOpen_ = false;
  SaveDeviceSettings();
}

// A running pipeline does not take new caps reliably (the stream may stop
// "not negotiated"), so a new rate gets a new pipeline, as a new format does.
void CaptureWidget::SetFrameRate(std::int32_t fps) {
  fps = std::clamp(fps, kMinFrameRate, kMaxFrameRate);
  if (fps == frameRate_) return;
  frameRate_ = fps;
  if (!session_) return;
  // The AVI header holds one rate: a change waits for the capture's end.
  if (capturing_ || finishing_) {
    ratePending_ = true;
    return;
  }
  Reconnect(format_);
}

void CaptureWidget::StartCapture() {
  if (capturing_) return;
  if (finishing_) {
    throw CaptureError(kErrCapturePipeline, "The previous capture is still being finished");
  }
  if (!session_) throw CaptureError(kErrCapturePipeline, "No capture driver is connected");
  if (captureFile_.empty()) throw CaptureError(kErrCaptureFile, "No capture file is set");
  struct stat existing {};
  const bool created = ::stat(captureFile_.c_str(), &existing) != 0;
  platform::system::UniqueFd file(
      ::open(captureFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.IsOpen()) {
    throw CaptureError(kErrCaptureFile, "Cannot create the capture file " + captureFile_ + ": " +
                                            std::strerror(errno));
  }
  file.Close();
  RecordingSettings settings;
  settings.path = captureFile_;
  settings.jpegQuality = jpegQuality_;
  settings.audioFormat = audioFormat_;
  settings.jpegInput = session_->CarriesJpeg();
  settings.keepCameraJpeg = cameraJpeg_;
  settings.size = session_->OutputSize();
  GstElement* audio = captureAudio_ && audio_->Available() ? audio_->CreateSource() : nullptr;
  try {
    const std::string name =
        kCaptureBranchPrefix + std::string("-") + std::to_string(++captureCount_);
    auto branch = std::make_unique<RecordingBranch>(name, session_->Pipeline(), session_->Tee(),
                                                    settings, audio);
    branch->Start();
    recording_ = std::move(branch);
    lastFramesCaptured_ = 0;
  } catch (const std::exception& error) {
    if (created) ::unlink(captureFile_.c_str());
    throw CaptureError(kErrCapturePipeline,
                       std::string("The capture would not start: ") + error.what());
  }
  capturing_ = true;
  events_->PostStatus(kStatusCaptureStarted, "Capturing to " + captureFile_);
}

std::uint64_t CaptureWidget::FramesCaptured() const {
  return recording_ ? recording_->FramesWritten() : lastFramesCaptured_;
}

void CaptureWidget::StopCapture() {
  if (!capturing_ || !recording_) return;
  FinishCapture(true);
  AfterFinish();
}

bool CaptureWidget::WaitProcessingEvents(const std::function<bool()>& done,
                                         const QDeadlineTimer& deadline) {
  while (!done() && !abortFinish_) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (done() || abortFinish_) break;
    recording_->WaitForChange(
        std::chrono::milliseconds(std::clamp<qint64>(deadline.remainingTime(), 0, 10)));
  }
  return done();
}

// Waits for the file to be complete while pending Qt events run; frame
// events stay off meanwhile (finishing_). A file needs one frame to be
// readable, so a capture stopped at once waits for its first frame.
void CaptureWidget::FinishCapture(bool waitForFrame) {
  finishing_ = true;
  capturing_ = false;
  abortFinish_ = false;
  const QDeadlineTimer deadline(kFinishTimeoutMs);
  if (waitForFrame) {
    WaitProcessingEvents([this] { return recording_->HasFrames(); },
                         QDeadlineTimer(kFirstFrameTimeoutMs));
  }
  recording_->RequestFinish();
  const bool complete =
      WaitProcessingEvents([this] { return recording_->Finished(); }, deadline) && !abortFinish_;
  const std::uint64_t frames = recording_->FramesWritten();
  lastFramesCaptured_ = frames;
  recording_.reset();
  finishing_ = false;
  abortFinish_ = false;
  if (complete) {
    events_->PostStatus(kStatusCaptureFinished, "Capture finished: " + captureFile_ + " (" +
                                                    std::to_string(frames) + " frames)");
  } else {
    events_->PostStatus(kStatusCaptureIncomplete, "Capture incomplete: " + captureFile_);
  }
}

void CaptureWidget::AfterFinish() {
  if (deferredFailure_) {
    const std::string text = std::move(*deferredFailure_);
    deferredFailure_.reset();
    OnSourceFailed(text);
    return;
  }
  ApplyPendingChanges();
}

void CaptureWidget::ApplyPendingChanges() {
  if (!session_) {
    ratePending_ = formatPending_ = false;
    return;
  }
  if (formatPending_) {
    formatPending_ = ratePending_ = false;
    SetFormat(pendingFormat_);  // a new pipeline takes the rate as well
    return;
  }
  if (ratePending_) {
    ratePending_ = false;
    Reconnect(format_);
  }
}

void CaptureWidget::SetPreview(bool on) {
  preview_ = on;
  update();
}

void CaptureWidget::SaveFrameDib(const std::string& path) {
  const std::shared_ptr<const FrameView> view = lastFrame_->view;
  if (!view) throw CaptureError(kErrNoFrame, "There is no frame to save");
  try {
    WriteBmp24(path, view->Data(), view->Width(), view->Height(),
               static_cast<std::size_t>(view->Width()) * 3);
  } catch (const std::exception& error) {
    throw CaptureError(kErrStillFile, error.what());
  }
}

void CaptureWidget::SetOption(int number, int value) {
  if (number >= 1 && number <= static_cast<int>(options_.size())) options_[number - 1] = value;
}

std::optional<int> CaptureWidget::Option(int number) const {
  if (number < 1 || number > static_cast<int>(options_.size())) return std::nullopt;
  return options_[number - 1];
}

void CaptureWidget::OnSampleReady() {
  samplePending_ = false;
  if (!session_) return;
  // While a handler runs or a capture is being finished, frames are not
  // taken: the appsink keeps replacing its one frame with the newest.
  if (finishing_ || events_->Busy()) {
    session_->RequestFrame();
    return;
  }
  SamplePtr sample = session_->TryPullSample();
  auto view = sample ? std::make_shared<const FrameView>(sample.get()) : nullptr;
  if (!view || !view->Valid()) {
    session_->RequestFrame();
    return;
  }
  lastFrame_->view = view;  // the local one keeps the bytes for the handlers
  ++lastFrame_->number;
  if (preview_ && IsPictureShown()) update();
  FrameHeader header;
  header.lpData = view->Data();
  header.dwBufferLength = static_cast<std::uint32_t>(view->Size());
  header.dwBytesUsed = header.dwBufferLength;
  const GstClockTime time = view->RunningTime();
  header.dwTimeCaptured =
      GST_CLOCK_TIME_IS_VALID(time) ? static_cast<std::uint32_t>(time / GST_MSECOND) : 0;
  header.width = view->Width();
  header.height = view->Height();
  const bool stream = capturing_ && recording_ && recording_->IsWritten(time);
  const QPointer<CaptureWidget> alive(this);
  events_->DeliverFrame(header, stream);
  // The next frame is converted only now: the ones that came meanwhile
  // would have been thrown away.
  if (alive && session_) session_->RequestFrame();
}

// Nobody sees a picture in a hidden or minimised window, nor without a
// display: then frames are not painted, only kept for when it shows.
bool CaptureWidget::IsPictureShown() const {
  return !headless_ && isVisible() && !window()->isMinimized();
}

void CaptureWidget::OnBusMessage(std::uint64_t session, GstMessage* message,
                                 const std::string& branch) {
  if (session != sessionId_ || !session_) return;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      const std::string text = MessageText(message);
      if (branch.empty()) {
        OnSourceFailed(text);
      } else if (recording_ && recording_->Name() == branch) {
        OnCaptureFailed(text);
      }  // else an earlier capture, already closed, still had errors queued
      break;
    }
    case GST_MESSAGE_SEGMENT_DONE:
      session_->RestartLoop();
      break;
    case GST_MESSAGE_STATE_CHANGED: {
      GstState oldState = GST_STATE_NULL, newState = GST_STATE_NULL;
      gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
      if (newState == GST_STATE_PLAYING && oldState != GST_STATE_PLAYING) {
        events_->PostStatus(kStatusPreviewStarted, "Preview started");
      }
      break;
    }
    case GST_MESSAGE_LATENCY:
      gst_bin_recalculate_latency(GST_BIN(session_->Pipeline()));
      break;
    default:
      break;
  }
}

void CaptureWidget::OnSourceEnded(std::uint64_t session) {
  if (session != sessionId_ || !session_) return;
  OnSourceFailed("The stream ended");
}

// The device is gone: the capture keeps what was written and is closed
// properly, the preview stops, the driver stays selected and is tried again.
void CaptureWidget::OnSourceFailed(const std::string& text) {
  if (finishing_) {
    if (!deferredFailure_) deferredFailure_ = text;
    return;
  }
  events_->PostStatus(kStatusDeviceLost, text);
  if (recording_) FinishCapture(false);
  deferredFailure_.reset();
  if (formatPending_) format_ = pendingFormat_;
  ratePending_ = formatPending_ = false;
  if (!connected_) return;  // chosen anew while the capture was being finished
  auto driver = std::make_unique<DriverEntry>(*connected_);
  Disconnect();
  lost_ = std::move(driver);
  lostReason_ = text;
  retryDelay_.Reset();
  retryTimer_.start(retryDelay_.Next());
}

void CaptureWidget::RetryLostDriver() {
  if (!lost_ || connected_) return;
  const DriverEntry driver = *lost_;
  try {
    Connect(driver, kRetryStartTimeout);
  } catch (const std::exception& error) {
    const auto delay = retryDelay_.Next();
    events_->PostStatus(kStatusReconnectFailed, driver.name + " is still lost (" + error.what() +
                                                    "); next try in " +
                                                    std::to_string(delay.count() / 1000) + " s");
    retryTimer_.start(delay);
    return;
  }
  lost_.reset();
  lostReason_.clear();
  events_->PostStatus(kStatusDeviceRestored, "Camera back: " + driver.name);
  update();
}

void CaptureWidget::CheckForStall() {
  if (!session_ || !connected_ || finishing_) return;
  const auto limit = std::max<std::chrono::milliseconds>(
      kStallLimit, std::chrono::milliseconds(3000 / std::max(frameRate_, kMinFrameRate)));
  const auto quiet = std::chrono::steady_clock::now() - session_->LastSampleTime();
  if (quiet < limit) return;
  OnSourceFailed("No frames for " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(quiet).count()) +
                 " s");
}

// The branch itself failed (disk full, say): what it wrote stays, the
// preview goes on.
void CaptureWidget::OnCaptureFailed(const std::string& text) {
  events_->PostStatus(kStatusCaptureError, "Capture error: " + text);
  if (finishing_) {
    abortFinish_ = true;
    return;
  }
  capturing_ = false;
  lastFramesCaptured_ = recording_ ? recording_->FramesWritten() : 0;
  recording_.reset();
  // What was written must still play.
  const std::int64_t frames = FinishPartialAvi(captureFile_);
  lastFramesCaptured_ = frames < 0 ? 0 : static_cast<std::uint64_t>(frames);
  ApplyPendingChanges();
}

void CaptureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::shared_ptr<const FrameView> view = preview_ ? lastFrame_->view : nullptr;
  if (view) {
    // The camera's shape, whatever the window's: bars fill the rest.
    const QRect box = LetterboxRect(QSize(view->Width(), view->Height()), rect());
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(box.width() * ratio), qRound(box.height() * ratio));
    const QImage& image = lastFrame_->scaler.Scale(view->Data(), view->Width(), view->Height(),
                                                   pixels, lastFrame_->number);
    const QRegion bars = QRegion(rect()).subtracted(box);
    for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
    // Already at the window's pixel size: drawn without scaling.
    if (!image.isNull()) painter.drawImage(QRectF(box), image);
    return;
  }
  painter.fillRect(rect(), Qt::black);
  QString text;
  if (lost_) {
    text = QString::fromUtf8(kCameraLostText) + QString::fromStdString(lostReason_);
  } else if (drivers_.empty()) {
    text = QString::fromUtf8(kNoCameraText);
  }
  if (text.isEmpty()) return;
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace platform::capture
