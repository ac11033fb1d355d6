/*
 * Runs the capture control on GStreamer under Qt. Connecting a driver builds a PreviewPipeline
 * whose sample, bus and end-of-stream callbacks run on GStreamer threads and are queued to the Qt
 * thread. Samples there become frame events through EventDispatcher, and a RecordingBranch fed
 * from the pipeline's tee writes the AVI. The flags capturing_, finishing_ and abortFinish_,
 * together with the pending format and rate, hold back changes until a capture ends. sessionId_
 * tags the callbacks, so those of a replaced pipeline are ignored. A lost device is handed to
 * lost_, whose callback retries it, and a timer turns a silent source into a loss.
 */
#include "platform/capture/capture_session.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/capture/audio_input.h"
#include "platform/capture/avi_finisher.h"
#include "platform/capture/bmp_writer.h"
#include "platform/capture/event_dispatcher.h"
#include "platform/capture/frame_view.h"
#include "platform/capture/gst_util.h"
#include "platform/capture/preview_pipeline.h"
#include "platform/capture/recording_branch.h"
#include "platform/capture/source_factory.h"
#include "platform/system/unique_fd.h"

namespace platform::capture {
namespace {

constexpr std::chrono::milliseconds kStartTimeout{5000};
// A try to get a lost camera back holds the UI thread; it must be short.
constexpr std::chrono::milliseconds kRetryStartTimeout{2000};
constexpr int kStallCheckMs = 1000;
constexpr qint64 kFirstFrameTimeoutMs = 2000;  // longer than a frame at the lowest rate
constexpr qint64 kFinishTimeoutMs = 5000;
constexpr std::int32_t kMinFrameRate = 1;
// SetFrameRate clamps every rate into this range.
constexpr std::int32_t kMaxFrameRate = 120;

}  // namespace

CaptureSession::CaptureSession(QObject* parent)
    : QObject(parent),
      events_(std::make_unique<EventDispatcher>(this)),
      lost_([this] { RetryLostDriver(); }) {
  // GStreamer is initialised once per process, whoever gets there first.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  audio_ = std::make_unique<AudioInput>();
  drivers_.Refresh();
  stallTimer_.setInterval(kStallCheckMs);
  connect(&stallTimer_, &QTimer::timeout, this, [this] { CheckForStall(); });
}

CaptureSession::~CaptureSession() {
  // With no event loop the wait polls every 50 ms for at most 5 s; the branch is destroyed whether
  // it finished or not.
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
  // The frame, which holds a pipeline sample, is released before the pipeline.
  lastFrame_.reset();
  pipeline_.reset();
}

void CaptureSession::SetEventSink(CaptureEvents* sink) { events_->SetSink(sink); }

void CaptureSession::SetPictureObserver(std::function<void()> newFrame,
                                        std::function<void()> changed) {
  onNewFrame_ = std::move(newFrame);
  onPictureChanged_ = std::move(changed);
}

void CaptureSession::PictureChanged() {
  if (onPictureChanged_) onPictureChanged_();
}

std::string CaptureSession::DriverName(int index) {
  // Start-up asks for index 0 first: look at the devices afresh then, but
  // never under a running preview, whose index must keep its meaning.
  if (index == 0 && !pipeline_) drivers_.Refresh();
  const DriverEntry* driver = drivers_.At(index);
  return driver ? driver->name : std::string();
}

std::string CaptureSession::DriverVersion(int index) {
  const DriverEntry* driver = drivers_.At(index);
  return driver ? driver->version : std::string();
}

std::string CaptureSession::ConnectedName() const {
  return connected_ ? connected_->name : std::string();
}

void CaptureSession::SetDriverIndex(int index) {
  // FinishCapture runs Qt events while it waits, so a handler may call this then; it is refused.
  if (finishing_) {
    throw CaptureError(kErrDriverConnect, "The device is busy finishing a capture");
  }
  // Indices of kMaxDrivers and above are refused even when the list holds more devices.
  const DriverEntry* entry = index < CaptureControl::kMaxDrivers ? drivers_.At(index) : nullptr;
  if (!entry) {
    throw CaptureError(kErrNoDriver, "There is no capture driver " + std::to_string(index));
  }
  // The capture is finished before the pipeline it taps is taken down.
  if (capturing_) StopCapture();
  const DriverEntry driver = *entry;
  // Choosing the connected index again keeps the current format and controls; any other index
  // starts from the default format, reset controls and that device's stored settings.
  const bool same = connected_ && driverIndex_ == index;
  Disconnect();
  // Stays -1 when both attempts below fail.
  driverIndex_ = -1;
  if (!same) {
    format_ = {};
    controls_.Reset(driver);
    LoadDeviceSettings(driver);
  }
  try {
    Connect(driver, kStartTimeout);
  } catch (const std::exception& error) {
    std::string reason = error.what();
    // A stored format that the device no longer offers must not cost the device.
    bool connected = false;
    // A second try with the default format is made only when a stored, non-default format was
    // used.
    if (!same && choices_.HasStoredFormat() && !(format_ == FormatChoice{})) {
      format_ = {};
      try {
        Connect(driver, kStartTimeout);
        connected = true;
      } catch (const std::exception&) {
      }
    }
    if (!connected) {
      events_->PostStatus(kStatusDeviceError, "Device not available: " + reason);
      // The caller gets both a status event and the exception.
      throw CaptureError(kErrDriverConnect, driver.name + ": " + reason);
    }
  }
  driverIndex_ = index;
}

void CaptureSession::SetSettingsFile(const std::filesystem::path& file) { choices_.SetFile(file); }

void CaptureSession::LoadDeviceSettings(const DriverEntry& driver) {
  if (const std::optional<FormatChoice> stored = choices_.Load(driver.name)) format_ = *stored;
}

void CaptureSession::SaveDeviceSettings() {
  // A lost device still has its settings saved under its name.
  const DriverEntry* device = connected_ ? connected_.get() : lost_.Driver();
  if (!device) return;
  if (std::optional<std::string> problem = choices_.Save(device->name)) {
    events_->PostStatus(kStatusSettingsNotSaved, std::move(*problem));
  }
}

void CaptureSession::Connect(const DriverEntry& driver, std::chrono::milliseconds timeout) {
  // format_ becomes what ResolveFormat gives for this driver, so later comparisons in SetFormat
  // see that value.
  format_ = ResolveFormat(driver, format_);
  // Each connection gets a new id; messages carry it so the handlers can drop those from earlier
  // pipelines.
  const std::uint64_t id = ++sessionId_;
  PipelineCallbacks callbacks;
  callbacks.sampleReady = [this] {
    // samplePending_ keeps at most one OnSampleReady queued, however many samples arrive
    // meanwhile.
    if (!samplePending_.exchange(true)) {
      QMetaObject::invokeMethod(
          this, [this] { OnSampleReady(); }, Qt::QueuedConnection);
    }
  };
  callbacks.message = [this, id](MessagePtr message, std::string branch) {
    // The queued lambda must be copyable, so the message is shared; the last copy unrefs it.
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
  auto pipeline = std::make_unique<PreviewPipeline>(driver, format_, frameRate_, controls_.Scene(),
                                                    std::move(callbacks));
  controls_.Prepare(driver, *pipeline);
  // Started before it is stored: if Start throws, the local pipeline is destroyed and the session
  // stays disconnected.
  pipeline->Start(timeout);
  pipeline_ = std::move(pipeline);
  connected_ = std::make_unique<DriverEntry>(driver);
  // The new pipeline was built with frameRate_, so a waiting rate change is done.
  ratePending_ = false;
  for (const auto& [control, value] : choices_.Controls()) {
    controls_.Apply(*connected_, control, value, pipeline_.get());
  }
  // Stall checks run only while a pipeline is connected; Disconnect stops them.
  stallTimer_.start();
  events_->PostStatus(kStatusConnected, "Connected to " + driver.name);
}

void CaptureSession::Disconnect() {
  stallTimer_.stop();
  lost_.Clear();
  // The branch is dropped without finishing; callers that need a complete file finish the capture
  // first, as SetDriverIndex does.
  recording_.reset();
  capturing_ = false;
  lastFrame_.reset();
  connected_.reset();
  if (pipeline_) {
    pipeline_.reset();
    // Preview stopped is reported only if a pipeline was actually torn down.
    events_->PostStatus(kStatusPreviewStopped, "Preview stopped");
  }
  PictureChanged();
}

// Tries format_ first, then falls back to previous. Disconnect leaves driverIndex_ alone, so it
// becomes -1 only when both tries fail.
void CaptureSession::Reconnect(const FormatChoice& previous) {
  const DriverEntry driver = *connected_;
  const int index = driverIndex_;
  Disconnect();
  try {
    Connect(driver, kStartTimeout);
    return;
  } catch (const std::exception& error) {
    // The first failure is reported but not thrown; the fallback follows.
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

bool CaptureSession::HasAudio() const { return audio_->Available(); }

bool CaptureSession::CarriesJpeg() const { return pipeline_ && pipeline_->CarriesJpeg(); }

std::vector<DriverControl> CaptureSession::SourceControls() const {
  if (!connected_) return {};
  return controls_.List(*connected_);
}

void CaptureSession::SetSourceControl(std::uint32_t id, std::int32_t value) {
  if (!connected_) return;
  controls_.Apply(*connected_, id, value, pipeline_.get());
  // What the device took, which may be clamped to its range.
  for (const auto& control : SourceControls()) {
    if (control.id == id) choices_.SetControl(id, control.value);
  }
  SaveDeviceSettings();
}

std::vector<FormatOption> CaptureSession::Formats() const {
  return connected_ ? FormatOptions(*connected_) : std::vector<FormatOption>{};
}

void CaptureSession::SetFormat(const FormatChoice& format) {
  if (!connected_) {
    // Unconnected, the format is only kept for the next Connect and is not saved.
    format_ = format;
    return;
  }
  choices_.SetFormat(format);
  SaveDeviceSettings();
  // A running AVI cannot change its frame size: the choice waits for its end.
  if (capturing_ || finishing_) {
    // Only the latest choice waits; ApplyPendingChanges or OnSourceFailed takes it up.
    pendingFormat_ = format;
    formatPending_ = true;
    return;
  }
  // The choice is saved even when it equals the running format, but no new pipeline is built then.
  if (format == format_) return;
  const FormatChoice previous = format_;
  format_ = format;
  Reconnect(previous);
}

void CaptureSession::SetJpegQuality(int quality) {
  choices_.SetJpegQuality(quality);
  if (recording_) recording_->SetJpegQuality(choices_.JpegQuality());
  SaveDeviceSettings();
}

void CaptureSession::SetCameraJpeg(bool on) {
  choices_.SetCameraJpeg(on);
  SaveDeviceSettings();
}

void CaptureSession::SetAudioFormat(const AudioFormat& format) {
  choices_.SetAudioFormat(format);
  SaveDeviceSettings();
}

void CaptureSession::BeginDialog() { choices_.SetDialogOpen(true); }

void CaptureSession::EndDialog() {
  choices_.SetDialogOpen(false);
  SaveDeviceSettings();
}

// A running pipeline does not take new caps reliably (the stream may stop
// "not negotiated"), so a new rate gets a new pipeline, as a new format does.
void CaptureSession::SetFrameRate(std::int32_t fps) {
  // 0 becomes 1 and 240 becomes 120.
  fps = std::clamp(fps, kMinFrameRate, kMaxFrameRate);
  if (fps == frameRate_) return;
  frameRate_ = fps;
  // Without a pipeline, the rate takes effect at the next Connect.
  if (!pipeline_) return;
  // The AVI header holds one rate: a change waits for the capture's end.
  if (capturing_ || finishing_) {
    ratePending_ = true;
    return;
  }
  Reconnect(format_);
}

void CaptureSession::StartCapture() {
  if (capturing_) return;
  if (finishing_) {
    throw CaptureError(kErrCapturePipeline, "The previous capture is still being finished");
  }
  if (!pipeline_) throw CaptureError(kErrCapturePipeline, "No capture driver is connected");
  if (captureFile_.empty()) throw CaptureError(kErrCaptureFile, "No capture file is set");
  struct stat existing {};
  // Records whether the file existed, so a failed start deletes only a file this call created.
  const bool created = ::stat(captureFile_.c_str(), &existing) != 0;
  // Opening checks up front that the path can be written, and O_TRUNC empties an existing file;
  // the descriptor is closed at once and the branch gets only the path.
  platform::system::UniqueFd file(
      ::open(captureFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.IsOpen()) {
    throw CaptureError(kErrCaptureFile, "Cannot create the capture file " + captureFile_ + ": " +
                                            std::strerror(errno));
  }
  file.Close();
  RecordingSettings settings;
  settings.path = captureFile_;
  settings.jpegQuality = choices_.JpegQuality();
  settings.audioFormat = choices_.Audio();
  settings.jpegInput = pipeline_->CarriesJpeg();
  settings.keepCameraJpeg = choices_.CameraJpeg();
  settings.size = pipeline_->OutputSize();
  // Audio is recorded only when it was asked for and a source is available.
  GstElement* audio = captureAudio_ && audio_->Available() ? audio_->CreateSource() : nullptr;
  try {
    // The branch name, "prefix-N", is what OnBusMessage compares against the branch named in an
    // error message.
    const std::string name =
        kCaptureBranchPrefix + std::string("-") + std::to_string(++captureCount_);
    auto branch = std::make_unique<RecordingBranch>(name, pipeline_->Pipeline(), pipeline_->Tee(),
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

std::uint64_t CaptureSession::FramesCaptured() const {
  return recording_ ? recording_->FramesWritten() : lastFramesCaptured_;
}

void CaptureSession::StopCapture() {
  // Does nothing unless a capture is running.
  if (!capturing_ || !recording_) return;
  FinishCapture(true);
  AfterFinish();
}

// Alternates running Qt events with waits of up to 10 ms on the branch. It returns false when the
// deadline passes first, and it ends early when OnCaptureFailed sets abortFinish_ during the
// events.
bool CaptureSession::WaitProcessingEvents(const std::function<bool()>& done,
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
void CaptureSession::FinishCapture(bool waitForFrame) {
  // finishing_ blocks frame delivery, new captures and driver changes, and OnSourceFailed defers
  // to AfterFinish while it is set.
  finishing_ = true;
  capturing_ = false;
  abortFinish_ = false;
  const QDeadlineTimer deadline(kFinishTimeoutMs);
  // The first-frame wait has its own 2 s limit, but the 5 s deadline above already runs and
  // includes it.
  if (waitForFrame) {
    WaitProcessingEvents([this] { return recording_->HasFrames(); },
                         QDeadlineTimer(kFirstFrameTimeoutMs));
  }
  recording_->RequestFinish();
  const bool complete =
      WaitProcessingEvents([this] { return recording_->Finished(); }, deadline) && !abortFinish_;
  const std::uint64_t frames = recording_->FramesWritten();
  lastFramesCaptured_ = frames;
  // The branch is destroyed in either case; FramesCaptured then reports the saved count.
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

void CaptureSession::AfterFinish() {
  // A source failure seen during the finish is handled now and takes precedence; OnSourceFailed
  // consumes the pending format and rate itself.
  if (deferredFailure_) {
    const std::string text = std::move(*deferredFailure_);
    deferredFailure_.reset();
    OnSourceFailed(text);
    return;
  }
  ApplyPendingChanges();
}

void CaptureSession::ApplyPendingChanges() {
  if (!pipeline_) {
    // With no pipeline there is nothing to rebuild, so both pending flags are dropped.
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

void CaptureSession::SaveFrameDib(const std::string& path) {
  // The local copy keeps this frame alive while it is written, even if a newer frame replaces
  // lastFrame_.
  const std::shared_ptr<const FrameView> view = lastFrame_;
  if (!view) throw CaptureError(kErrNoFrame, "There is no frame to save");
  try {
    // The stride is width * 3 because frame rows are packed.
    WriteBmp24(path, view->Data(), view->Width(), view->Height(),
               static_cast<std::size_t>(view->Width()) * 3);
  } catch (const std::exception& error) {
    throw CaptureError(kErrStillFile, error.what());
  }
}

void CaptureSession::SetOption(int number, int value) {
  // Numbers outside 1 to options_.size() are ignored without error.
  if (number >= 1 && number <= static_cast<int>(options_.size())) options_[number - 1] = value;
}

std::optional<int> CaptureSession::Option(int number) const {
  if (number < 1 || number > static_cast<int>(options_.size())) return std::nullopt;
  return options_[number - 1];
}

Picture CaptureSession::LatestPicture() const {
  if (!lastFrame_) return {};
  // The bytes keep the frame they belong to.
  return {std::shared_ptr<const std::uint8_t>(lastFrame_, lastFrame_->Data()), lastFrame_->Width(),
          lastFrame_->Height(), frameNumber_};
}

void CaptureSession::OnSampleReady() {
  // Cleared first, so a sample arriving during this call queues another call.
  samplePending_ = false;
  if (!pipeline_) return;
  // While a handler runs or a capture is being finished, frames are not
  // taken: the appsink keeps replacing its one frame with the newest.
  if (finishing_ || events_->Busy()) {
    pipeline_->RequestFrame();
    return;
  }
  SamplePtr sample = pipeline_->TryPullSample();
  auto view = sample ? std::make_shared<const FrameView>(sample.get()) : nullptr;
  if (!view || !view->Valid()) {
    pipeline_->RequestFrame();
    return;
  }
  // Replaced before the handlers run, so a still saved from a handler gets this frame.
  lastFrame_ = view;  // the local one keeps the bytes for the handlers
  ++frameNumber_;
  if (onNewFrame_) onNewFrame_();
  FrameHeader header;
  header.lpData = view->Data();
  header.dwBufferLength = static_cast<std::uint32_t>(view->Size());
  header.dwBytesUsed = header.dwBufferLength;
  const GstClockTime time = view->RunningTime();
  // The running time in milliseconds is truncated to 32 bits; an invalid time gives 0.
  header.dwTimeCaptured =
      GST_CLOCK_TIME_IS_VALID(time) ? static_cast<std::uint32_t>(time / GST_MSECOND) : 0;
  header.width = view->Width();
  header.height = view->Height();
  // A stream event is sent only when the running branch actually wrote this frame's time.
  const bool stream = capturing_ && recording_ && recording_->IsWritten(time);
  // A handler may destroy the session during DeliverFrame; the QPointer tells whether this is
  // still alive afterwards.
  const QPointer<CaptureSession> alive(this);
  events_->DeliverFrame(header, stream);
  // The next frame is converted only now: the ones that came meanwhile
  // would have been thrown away.
  if (alive && pipeline_) pipeline_->RequestFrame();
}

void CaptureSession::OnBusMessage(std::uint64_t session, GstMessage* message,
                                  const std::string& branch) {
  // Messages from an earlier connection, or after disconnecting, are ignored.
  if (session != sessionId_ || !pipeline_) return;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      const std::string text = MessageText(message);
      // An empty branch name marks an error from the preview part; the source failed.
      if (branch.empty()) {
        OnSourceFailed(text);
      } else if (recording_ && recording_->Name() == branch) {
        OnCaptureFailed(text);
      }  // else an earlier capture, already closed, still had errors queued
      break;
    }
    case GST_MESSAGE_SEGMENT_DONE:
      pipeline_->RestartLoop();
      break;
    case GST_MESSAGE_STATE_CHANGED: {
      GstState oldState = GST_STATE_NULL, newState = GST_STATE_NULL;
      gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
      // The message's source is not checked, so each element that enters PLAYING posts the status.
      if (newState == GST_STATE_PLAYING && oldState != GST_STATE_PLAYING) {
        events_->PostStatus(kStatusPreviewStarted, "Preview started");
      }
      break;
    }
    case GST_MESSAGE_LATENCY:
      gst_bin_recalculate_latency(GST_BIN(pipeline_->Pipeline()));
      break;
    default:
      break;
  }
}

void CaptureSession::OnSourceEnded(std::uint64_t session) {
  if (session != sessionId_ || !pipeline_) return;
  OnSourceFailed("The stream ended");
}

// The device is gone: the capture keeps what was written and is closed
// properly, the preview stops, the driver stays selected and is tried again.
void CaptureSession::OnSourceFailed(const std::string& text) {
  if (finishing_) {
    // Only the first text is kept; AfterFinish handles it once the finish is done.
    if (!deferredFailure_) deferredFailure_ = text;
    return;
  }
  events_->PostStatus(kStatusDeviceLost, text);
  // The source is dead, so the finish does not wait for a first frame.
  if (recording_) FinishCapture(false);
  deferredFailure_.reset();
  // A waiting format becomes the one the reconnection uses; the waiting rate is already in
  // frameRate_.
  if (formatPending_) format_ = pendingFormat_;
  ratePending_ = formatPending_ = false;
  if (!connected_) return;  // chosen anew while the capture was being finished
  const DriverEntry driver = *connected_;
  Disconnect();
  // lost_ keeps the driver and reason; its callback, RetryLostDriver, tries to connect again.
  lost_.Lose(driver, text);
}

void CaptureSession::RetryLostDriver() {
  // Nothing to do once the loss is cleared or a driver is connected again.
  if (!lost_.IsLost() || connected_) return;
  const DriverEntry driver = *lost_.Driver();
  try {
    // The short timeout keeps the UI thread from blocking long on a device that is still away.
    Connect(driver, kRetryStartTimeout);
  } catch (const std::exception& error) {
    const auto delay = lost_.TryFailed();
    events_->PostStatus(kStatusReconnectFailed, driver.name + " is still lost (" + error.what() +
                                                    "); next try in " +
                                                    std::to_string(delay.count() / 1000) + " s");
    return;
  }
  // driverIndex_ was kept through the loss, so the restored driver keeps its index.
  lost_.Clear();
  events_->PostStatus(kStatusDeviceRestored, "Camera back: " + driver.name);
  PictureChanged();
}

void CaptureSession::CheckForStall() {
  if (!pipeline_ || !connected_ || finishing_) return;
  const auto quiet = std::chrono::steady_clock::now() - pipeline_->LastSampleTime();
  // The limit depends on the frame rate: the lower the rate, the longer the gap allowed.
  if (quiet < StallLimit(frameRate_)) return;
  OnSourceFailed("No frames for " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(quiet).count()) +
                 " s");
}

// The branch itself failed (disk full, say): what it wrote stays, the
// preview goes on.
void CaptureSession::OnCaptureFailed(const std::string& text) {
  events_->PostStatus(kStatusCaptureError, "Capture error: " + text);
  if (finishing_) {
    // Inside FinishCapture this only ends the wait; FinishCapture then reports the file as
    // incomplete and destroys the branch.
    abortFinish_ = true;
    return;
  }
  capturing_ = false;
  // The branch's count is taken before the branch goes and is then replaced by what
  // FinishPartialAvi counts in the file; -1 becomes 0.
  lastFramesCaptured_ = recording_ ? recording_->FramesWritten() : 0;
  recording_.reset();
  // What was written must still play.
  const std::int64_t frames = FinishPartialAvi(captureFile_);
  lastFramesCaptured_ = frames < 0 ? 0 : static_cast<std::uint64_t>(frames);
  // The preview still runs, so a waiting format or rate can be applied now.
  ApplyPendingChanges();
}

}  // namespace platform::capture
