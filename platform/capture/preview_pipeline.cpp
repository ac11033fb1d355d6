#include "platform/capture/preview_pipeline.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/capture/scene_renderer.h"
#include "platform/capture/source_factory.h"

namespace platform::capture {
namespace {

std::string BranchOf(GstObject* object) {
  std::string branch;
  GstObject* current = object ? GST_OBJECT(gst_object_ref(object)) : nullptr;
  while (current) {
    if (g_str_has_prefix(GST_OBJECT_NAME(current), kCaptureBranchPrefix)) {
      branch = GST_OBJECT_NAME(current);
    }
    GstObject* parent = gst_object_get_parent(current);
    gst_object_unref(current);
    current = parent;
  }
  return branch;
}

GstElement* Add(GstElement* pipeline, const char* factory, const char* name = nullptr) {
  GstElement* element = MakeElement(factory, name);
  gst_bin_add(GST_BIN(pipeline), element);
  return element;
}

}  // namespace

namespace {

FrameSize ScaledSize(const DriverEntry& driver, const FormatChoice& format) {
  // Files and streams come in their own size; a chosen one is scaled to.
  const bool media = driver.kind == DriverEntry::Kind::kVirtual &&
                     driver.virtualCamera.kind != VirtualCamera::Kind::kScene;
  return media && format.size.width > 0 && format.size.height > 0 ? format.size : FrameSize{};
}

}  // namespace

PreviewPipeline::PreviewPipeline(const DriverEntry& driver, const FormatChoice& format, int fps,
                                 std::shared_ptr<SceneRenderer> scene, PipelineCallbacks callbacks)
    : callbacks_(std::move(callbacks)), outputSize_(ScaledSize(driver, format)) {
  Build(BuildSource(driver, format, fps, scene), fps);
}

PreviewPipeline::PreviewPipeline(SourceParts source, int fps, FrameSize outputSize,
                                 PipelineCallbacks callbacks)
    : callbacks_(std::move(callbacks)), outputSize_(outputSize) {
  Build(source, fps);
}

void PreviewPipeline::Build(SourceParts source, int fps) {
  MarkSample();
  holdLimit_ = std::chrono::milliseconds(std::clamp(1000 / std::max(fps, 1), 10, 100));
  pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("orvantix-preview"))));
  GstElement* pipeline = pipeline_.get();
  gst_bin_add(GST_BIN(pipeline), source.bin);
  balance_ = source.balance;
  seekPad_ = source.seekPad;
  loops_ = source.loops;
  jpeg_ = source.jpeg;

  GstElement* rate = Add(pipeline, "videorate");
  GstElement* rateCaps = Add(pipeline, "capsfilter", "rate-caps");
  const std::string framerate = "framerate=" + std::to_string(fps) + "/1";
  g_object_set(rateCaps, "caps",
               CapsFromString((jpeg_ ? "image/jpeg," : "video/x-raw,") + framerate).get(), nullptr);
  tee_ = Add(pipeline, "tee", "frames-tee");
  queue_ = Add(pipeline, "queue", "preview-queue");
  g_object_set(queue_, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time",
               static_cast<guint64>(0), nullptr);
  GstElement* decode = jpeg_ ? Add(pipeline, "jpegdec") : nullptr;
  GstElement* convert = Add(pipeline, "videoconvert");
  GstElement* scale = Add(pipeline, "videoscale");
  outputCaps_ = Add(pipeline, "capsfilter", "output-caps");
  sink_ = Add(pipeline, "appsink", "frames-sink");
  g_object_set(outputCaps_, "caps", CapsFromString(OutputCaps(fps)).get(), nullptr);
  g_object_set(sink_, "max-buffers", 1u, "drop", TRUE, "emit-signals", FALSE, "enable-last-sample",
               FALSE, nullptr);
  SetPaced(!source.live);
  bool linked = gst_element_link_many(source.bin, rate, rateCaps, nullptr) &&
                gst_element_link_many(rateCaps, tee_, queue_, nullptr);
  linked = linked && (decode ? gst_element_link_many(queue_, decode, convert, nullptr)
                             : gst_element_link(queue_, convert));
  linked = linked && gst_element_link_many(convert, scale, outputCaps_, sink_, nullptr);
  if (!linked) throw std::runtime_error("The preview pipeline could not be linked");

  GstAppSinkCallbacks sinkCallbacks{};
  sinkCallbacks.new_sample = &PreviewPipeline::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &sinkCallbacks, this, nullptr);

  PadPtr sourcePad(gst_element_get_static_pad(source.bin, "src"));
  gst_pad_add_probe(sourcePad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                    &PreviewPipeline::OnSourceEvent, this, nullptr);
  PadPtr teeSink(gst_element_get_static_pad(tee_, "sink"));
  gst_pad_add_probe(teeSink.get(), GST_PAD_PROBE_TYPE_BUFFER, &PreviewPipeline::OnSourceFrame, this,
                    nullptr);
  PadPtr queueSource(gst_element_get_static_pad(queue_, "src"));
  gst_pad_add_probe(queueSource.get(), GST_PAD_PROBE_TYPE_BUFFER, &PreviewPipeline::OnGate, this,
                    nullptr);

  BusPtr bus(gst_element_get_bus(pipeline));
  gst_bus_set_sync_handler(bus.get(), &PreviewPipeline::OnBusMessage, this, nullptr);
}

PreviewPipeline::~PreviewPipeline() {
  {
    std::lock_guard lock(gateMutex_);
    stopping_ = true;  // the gate must not hold the streaming thread now
  }
  gateChanged_.notify_all();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  BusPtr bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

std::string PreviewPipeline::OutputCaps(int fps) const {
  std::string caps = "video/x-raw,format=BGR,framerate=" + std::to_string(fps) + "/1";
  if (outputSize_.width > 0 && outputSize_.height > 0) {
    caps += ",width=" + std::to_string(outputSize_.width) +
            ",height=" + std::to_string(outputSize_.height) + ",pixel-aspect-ratio=1/1";
  }
  return caps;
}

bool PreviewPipeline::WaitFor(std::unique_lock<std::mutex>& lock,
                              std::chrono::steady_clock::time_point deadline, const bool& flag) {
  return changed_.wait_until(lock, deadline, [&] { return flag || failed_; });
}

void PreviewPipeline::Start(std::chrono::milliseconds timeout) {
  MarkSample();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto fail = [this](const char* fallback) {
    std::lock_guard lock(mutex_);
    throw std::runtime_error(error_.empty() ? fallback : error_);
  };
  GstStateChangeReturn result = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  if (result == GST_STATE_CHANGE_FAILURE) fail("The device would not open");
  if (result == GST_STATE_CHANGE_NO_PREROLL) SetPaced(false);  // a stream that is live
  if (result == GST_STATE_CHANGE_ASYNC) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        deadline - std::chrono::steady_clock::now());
    result =
        gst_element_get_state(pipeline_.get(), nullptr, nullptr,
                              static_cast<GstClockTime>(std::max<std::int64_t>(0, left.count())));
    if (result == GST_STATE_CHANGE_FAILURE) fail("The device would not start");
    if (result == GST_STATE_CHANGE_ASYNC) fail("The device did not start in time");
  }
  // Segment seeks end with SEGMENT_DONE instead of EOS, so the loop goes on
  // without a flush and the running time keeps growing.
  if (loops_ && seekPad_) {
    gst_pad_send_event(seekPad_,
                       gst_event_new_seek(1.0, GST_FORMAT_TIME,
                                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_SEGMENT),
                                          GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, -1));
  }
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    fail("The device would not play");
  }
  std::unique_lock lock(mutex_);
  WaitFor(lock, deadline, firstSample_);
  if (failed_) throw std::runtime_error(error_);
}

SamplePtr PreviewPipeline::TryPullSample() {
  return SamplePtr(gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 0));
}

std::chrono::steady_clock::time_point PreviewPipeline::LastSampleTime() const {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastSample_));
}

void PreviewPipeline::MarkSample() {
  lastSample_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

void PreviewPipeline::SetBalance(int brightness, int contrast) {
  if (!balance_) return;
  g_object_set(balance_, "brightness", brightness / 100.0, "contrast", contrast / 100.0, nullptr);
}

void PreviewPipeline::RestartLoop() {
  if (!loops_ || !seekPad_) return;
  gst_pad_send_event(seekPad_, gst_event_new_seek(1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_SEGMENT,
                                                  GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, -1));
}

GstBusSyncReply PreviewPipeline::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<PreviewPipeline*>(data);
  bool forward = false;
  std::string branch;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      branch = BranchOf(GST_MESSAGE_SRC(message));
      if (branch.empty()) {
        std::lock_guard lock(self->mutex_);
        if (!self->failed_) self->error_ = MessageText(message);
        self->failed_ = true;
        self->changed_.notify_all();
      }
      forward = true;
      break;
    }
    case GST_MESSAGE_SEGMENT_DONE:
    case GST_MESSAGE_LATENCY:
      forward = true;
      break;
    case GST_MESSAGE_STATE_CHANGED:
      forward = GST_MESSAGE_SRC(message) == GST_OBJECT(self->pipeline_.get());
      break;
    default:
      break;
  }
  // A dropped message is ours to release: it holds its source element, so a
  // leak here keeps every finished capture branch alive. A forwarded one
  // hands the bus's reference on.
  if (forward && self->callbacks_.message) {
    self->callbacks_.message(MessagePtr(message), std::move(branch));
  } else {
    gst_message_unref(message);
  }
  return GST_BUS_DROP;
}

GstFlowReturn PreviewPipeline::OnNewSample(GstAppSink*, gpointer data) {
  auto* self = static_cast<PreviewPipeline*>(data);
  {
    std::lock_guard lock(self->mutex_);
    if (!self->firstSample_) {
      self->firstSample_ = true;
      self->changed_.notify_all();
    }
  }
  if (self->callbacks_.sampleReady) self->callbacks_.sampleReady();
  return GST_FLOW_OK;
}

GstPadProbeReturn PreviewPipeline::OnSourceFrame(GstPad*, GstPadProbeInfo*, gpointer data) {
  static_cast<PreviewPipeline*>(data)->MarkSample();
  return GST_PAD_PROBE_OK;
}

void PreviewPipeline::RequestFrame() {
  {
    std::lock_guard lock(gateMutex_);
    frameWanted_ = true;
  }
  gateChanged_.notify_all();
}

// Holds the frame until the UI thread wants one; meanwhile the leaky queue
// behind it keeps only the newest. Whichever is newest when the UI thread
// asks goes on at once, so the frame taken is as fresh as the one a
// converter of every frame would have had ready. A frame is held for one
// frame time at most: the queue's own events and queries (a capture that
// starts asks for buffers again) wait behind it, and with them the camera.
GstPadProbeReturn PreviewPipeline::OnGate(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* self = static_cast<PreviewPipeline*>(data);
  if (!self->gated_) return GST_PAD_PROBE_OK;
  std::unique_lock lock(self->gateMutex_);
  const bool wanted = self->gateChanged_.wait_for(
      lock, self->holdLimit_, [self] { return self->frameWanted_ || self->stopping_; });
  if (!wanted || self->stopping_) return GST_PAD_PROBE_DROP;
  guint newer = 0;
  g_object_get(self->queue_, "current-level-buffers", &newer, nullptr);
  if (newer > 0) return GST_PAD_PROBE_DROP;  // the newer one passes next
  self->frameWanted_ = false;
  return GST_PAD_PROBE_OK;
}

// A live camera gives frames at its own pace: only the newest one waits for
// the converter, and only when the UI thread wants one. Frames that would
// come as fast as they decode (files) are paced by the appsink instead,
// which waits for each frame's time and so holds back the whole stream:
// then every frame is converted, as the sink must see each one to wait for it.
void PreviewPipeline::SetPaced(bool paced) {
  gated_ = !paced;
  g_object_set(queue_, "leaky", paced ? 0 /* no */ : 2 /* downstream: drop the older */, nullptr);
  g_object_set(sink_, "sync", paced ? TRUE : FALSE, nullptr);
}

GstPadProbeReturn PreviewPipeline::OnSourceEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<PreviewPipeline*>(data);
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) return GST_PAD_PROBE_OK;
  // The end of the source is the loss of the camera; the capture branch is
  // finished by its own EOS, so this one goes no further.
  if (self->callbacks_.sourceEnded) self->callbacks_.sourceEnded();
  return GST_PAD_PROBE_DROP;
}

}  // namespace platform::capture
