/*
 * Builds the AVI capture bin, joins it to a tee request pad in Start, and ends it with EOS in
 * RequestFinish. Pad probes report into one shared State: the running time of the first buffer,
 * the count of frames reaching the muxer, and whether EOS reached the file sink. Each probe holds
 * its own reference to that State, so a probe firing while the branch is torn down still finds it.
 * The expected order is construct, Start, RequestFinish, WaitForChange until Finished, then
 * destroy.
 */
#include "platform/capture/recording_branch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/capture/gst_util.h"

namespace platform::capture {

// Shared with the pad probes, which may outlive a branch by a moment.
struct RecordingBranch::State {
  // Every field is atomic; the mutex is there for the condition wait, and Notify takes it so a
  // waiter between its predicate check and its sleep cannot miss the wake-up.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Stays GST_CLOCK_TIME_NONE until the first buffer enters the branch's queue.
  std::atomic<GstClockTime> firstTime{GST_CLOCK_TIME_NONE};  // running time
  std::atomic<std::uint64_t> frames{0};
  std::atomic<bool> finished{false};
  // Makes the EOS go out at most once; the destructor also sets it so a still-pending idle probe
  // does nothing.
  std::atomic<bool> eosSent{false};
  // The extra reference taken in the constructor, released here, keeps the ghost pad valid for
  // probes that outlive the bin.
  GstPad* binSink = nullptr;  // own reference

  ~State() {
    if (binSink) gst_object_unref(binSink);
  }
  void Notify() {
    std::lock_guard lock(mutex);
    changed.notify_all();
  }
};

namespace {

using StateRef = std::shared_ptr<RecordingBranch::State>;

template <typename F>
void AddProbe(GstPad* pad, GstPadProbeType type, F callback, const StateRef& state) {
  // Each probe gets a heap copy of the shared pointer, deleted by the destroy callback when the
  // probe is removed, so State lives as long as the branch or any probe.
  gst_pad_add_probe(pad, type, callback, new StateRef(state),
                    [](gpointer data) { delete static_cast<StateRef*>(data); });
}

RecordingBranch::State& StateOf(gpointer data) { return **static_cast<StateRef*>(data); }

GstClockTime RunningTime(GstPad* pad, GstClockTime pts) {
  // Without a segment event, or with a non-time segment, the raw PTS is returned as is.
  GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
  if (!event) return pts;
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event, &segment);
  const GstClockTime time = segment->format == GST_FORMAT_TIME
                                ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts)
                                : pts;
  gst_event_unref(event);
  return time;
}

GstPadProbeReturn OnBranchBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto& state = StateOf(data);
  // After the first buffer this is the whole cost of the probe.
  if (state.firstTime.load() != GST_CLOCK_TIME_NONE) return GST_PAD_PROBE_OK;
  GstClockTime expected = GST_CLOCK_TIME_NONE;
  const GstClockTime time = RunningTime(pad, GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
  // Only the probe call that wins the exchange stores the time and wakes waiters.
  if (state.firstTime.compare_exchange_strong(expected, time)) state.Notify();
  return GST_PAD_PROBE_OK;
}

// Counts buffers leaving the encoder, or the queue when camera JPEG is kept, toward the muxer.
GstPadProbeReturn OnMuxedFrame(GstPad*, GstPadProbeInfo*, gpointer data) {
  ++StateOf(data).frames;
  return GST_PAD_PROBE_OK;
}

// EOS at the file sink means avimux has pushed everything it writes on finishing, so the file is
// complete.
GstPadProbeReturn OnFileEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
    auto& state = StateOf(data);
    state.finished = true;
    state.Notify();
  }
  return GST_PAD_PROBE_OK;
}

// Runs when no buffer is passing through the tee's pad: the branch is cut
// off between two frames and gets its EOS after the last one it received.
GstPadProbeReturn OnTeePadIdle(GstPad* pad, GstPadProbeInfo*, gpointer data) {
  auto& state = StateOf(data);
  // Skipped when the destructor has already cut the branch off.
  if (!state.eosSent.exchange(true)) {
    gst_pad_unlink(pad, state.binSink);
    gst_pad_send_event(state.binSink, gst_event_new_eos());
  }
  // Removing the probe also runs its destroy callback, dropping this probe's State reference.
  return GST_PAD_PROBE_REMOVE;
}

GstElement* AddTo(GstElement* bin, const char* factory) {
  // gst_bin_add takes the element's floating reference, so the bin owns it and the constructor's
  // catch frees it with the bin.
  GstElement* element = MakeElement(factory);
  gst_bin_add(GST_BIN(bin), element);
  return element;
}

void Link(GstElement* from, GstElement* to) {
  // Throws with both element names; the constructor's catch releases the half-built bin.
  if (!gst_element_link(from, to)) {
    throw std::runtime_error(std::string("Cannot link ") + GST_OBJECT_NAME(from) + " to " +
                             GST_OBJECT_NAME(to));
  }
}

}  // namespace

RecordingBranch::RecordingBranch(const std::string& name, GstElement* pipeline, GstElement* tee,
                                 const RecordingSettings& settings, GstElement* audioSource)
    : state_(std::make_shared<State>()), name_(name), pipeline_(pipeline), tee_(tee) {
  // The bin's floating reference is sunk so this object owns one reference independent of the
  // pipeline's.
  bin_ = GST_ELEMENT(gst_object_ref_sink(gst_bin_new(name.c_str())));
  try {
    if (audioSource) {
      gst_bin_add(GST_BIN(bin_), audioSource);
      audioSource_ = audioSource;
    }
    GstElement* queue = AddTo(bin_, "queue");
    GstElement* mux = AddTo(bin_, "avimux");
    GstElement* sink = AddTo(bin_, "filesink");
    // Room for seconds of frames: the encoder may fall behind for a while, but
    // the tee must never wait on it, or the preview would stall.
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
                 static_cast<guint64>(10 * GST_SECOND), nullptr);
    // sync off writes each buffer as soon as it arrives, without waiting on the clock; async off
    // keeps the sink from holding up state changes waiting for a preroll buffer.
    g_object_set(sink, "location", settings.path.c_str(), "async", FALSE, "sync", FALSE, nullptr);
    GstElement* toMux = queue;
    // Only JPEG input that is to be kept goes straight from the queue to the muxer; everything
    // else is decoded if JPEG, converted, scaled and re-encoded.
    if (!(settings.jpegInput && settings.keepCameraJpeg)) {
      GstElement* last = queue;
      if (settings.jpegInput) {
        GstElement* decode = AddTo(bin_, "jpegdec");
        Link(last, decode);
        last = decode;
      }
      GstElement* convert = AddTo(bin_, "videoconvert");
      GstElement* scale = AddTo(bin_, "videoscale");
      GstElement* caps = AddTo(bin_, "capsfilter");
      encoder_ = AddTo(bin_, "jpegenc");
      std::string format = "video/x-raw,format=I420";
      // A size is fixed only when both sides are positive; otherwise the caps give just the format
      // and frames keep their own size.
      if (settings.size.width > 0 && settings.size.height > 0) {
        format += ",width=" + std::to_string(settings.size.width) +
                  ",height=" + std::to_string(settings.size.height) + ",pixel-aspect-ratio=1/1";
      }
      g_object_set(caps, "caps", CapsFromString(format).get(), nullptr);
      g_object_set(encoder_, "quality", settings.jpegQuality, nullptr);
      Link(last, convert);
      Link(convert, scale);
      Link(scale, caps);
      Link(caps, encoder_);
      toMux = encoder_;
    }
    // Asked for by name: the camera's own frames come from a queue, which
    // could be linked to the sound pad as well.
    GstPad* videoPad = gst_element_request_pad_simple(mux, "video_%u");
    PadPtr fromVideo(gst_element_get_static_pad(toMux, "src"));
    // The request pad's returned reference is dropped either way; the muxer keeps the pad.
    const bool videoLinked = videoPad && gst_pad_link(fromVideo.get(), videoPad) == GST_PAD_LINK_OK;
    if (videoPad) gst_object_unref(videoPad);
    if (!videoLinked) throw std::runtime_error("Cannot link the video to the AVI writer");
    Link(mux, sink);

    if (audioSource_) {
      GstElement* audioConvert = AddTo(bin_, "audioconvert");
      GstElement* resample = AddTo(bin_, "audioresample");
      GstElement* audioCaps = AddTo(bin_, "capsfilter");
      GstElement* audioQueue = AddTo(bin_, "queue");
      g_object_set(audioCaps, "caps",
                   CapsFromString("audio/x-raw,format=S16LE,layout=interleaved,rate=" +
                                  std::to_string(settings.audioFormat.sampleRate) +
                                  ",channels=" + std::to_string(settings.audioFormat.channels))
                       .get(),
                   nullptr);
      Link(audioSource_, audioConvert);
      Link(audioConvert, resample);
      Link(resample, audioCaps);
      Link(audioCaps, audioQueue);
      Link(audioQueue, mux);
    }

    PadPtr queueSink(gst_element_get_static_pad(queue, "sink"));
    // The ghost pad lets the tee link to the bin while buffers go to the queue inside.
    state_->binSink = gst_ghost_pad_new("sink", queueSink.get());
    // gst_element_add_pad takes the pad's floating reference; this one is kept by State.
    gst_object_ref(state_->binSink);
    gst_element_add_pad(bin_, state_->binSink);
    // Queue sink sees the first buffer; encoder or queue output counts frames; file sink sees EOS.
    AddProbe(queueSink.get(), GST_PAD_PROBE_TYPE_BUFFER, OnBranchBuffer, state_);
    AddProbe(fromVideo.get(), GST_PAD_PROBE_TYPE_BUFFER, OnMuxedFrame, state_);
    PadPtr fileSink(gst_element_get_static_pad(sink, "sink"));
    AddProbe(fileSink.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnFileEvent, state_);
    // Created last, so a build failure leaves no flusher for the path.
    flusher_ = std::make_unique<system::FileFlusher>(settings.path);
  } catch (...) {
    gst_object_unref(bin_);
    throw;
  }
}

RecordingBranch::~RecordingBranch() {
  // teePad_ is set only by Start, so an unstarted branch skips straight to shutting the bin down.
  if (teePad_) {
    // Cut the branch off the tee first so that no frame is pushed into it
    // while it shuts down.
    state_->eosSent = true;
    if (gst_pad_is_linked(teePad_)) gst_pad_unlink(teePad_, state_->binSink);
    gst_element_release_request_pad(tee_, teePad_);
    gst_object_unref(teePad_);
  }
  // Stopping the bin before removing it ends its streaming threads while its elements are still
  // alive.
  gst_element_set_state(bin_, GST_STATE_NULL);
  if (added_) gst_bin_remove(GST_BIN(pipeline_), bin_);
  gst_object_unref(bin_);
}

void RecordingBranch::Start() {
  // The bin must be added and brought to the pipeline's state before the tee pad is linked, so the
  // first buffer it gets finds running elements; a throw here still leaves the destructor to undo
  // what was done.
  if (!gst_bin_add(GST_BIN(pipeline_), bin_)) throw std::runtime_error("Cannot add the capture");
  added_ = true;
  if (!gst_element_sync_state_with_parent(bin_)) {
    throw std::runtime_error("The capture would not start");
  }
  teePad_ = gst_element_request_pad_simple(tee_, "src_%u");
  if (!teePad_ || gst_pad_link(teePad_, state_->binSink) != GST_PAD_LINK_OK) {
    throw std::runtime_error("The capture could not be linked to the preview");
  }
}

// True once the first buffer has entered the branch's queue.
bool RecordingBranch::HasFrames() const { return state_->firstTime.load() != GST_CLOCK_TIME_NONE; }

// Compares against the first buffer's running time; with the first at 5 s, a frame at 4.9 s was
// not written and one at 5.0 s was.
bool RecordingBranch::IsWritten(GstClockTime runningTime) const {
  const GstClockTime first = state_->firstTime.load();
  return first != GST_CLOCK_TIME_NONE && GST_CLOCK_TIME_IS_VALID(runningTime) &&
         runningTime >= first;
}

std::uint64_t RecordingBranch::FramesWritten() const { return state_->frames.load(); }

void RecordingBranch::RequestFinish() {
  // One-shot, and a no-op before Start.
  if (finishRequested_ || !teePad_) return;
  finishRequested_ = true;
  // The audio source gets its own EOS so the muxer's audio pad ends as well as its video pad.
  if (audioSource_) gst_element_send_event(audioSource_, gst_event_new_eos());
  // The video EOS is sent from the idle probe, between two buffers, so no frame is cut in half.
  AddProbe(teePad_, GST_PAD_PROBE_TYPE_IDLE, OnTeePadIdle, state_);
}

bool RecordingBranch::Finished() const { return state_->finished.load(); }

void RecordingBranch::WaitForChange(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // Before RequestFinish the first frame ends the wait; after it only the finished file does,
  // which is what a caller waiting for completion needs.
  state_->changed.wait_for(lock, timeout, [this] {
    return state_->finished.load() || (!finishRequested_ && HasFrames());
  });
}

void RecordingBranch::SetJpegQuality(int quality) {
  // encoder_ stays null when camera JPEG is written as it comes, so the call does nothing then.
  if (encoder_) g_object_set(encoder_, "quality", quality, nullptr);
}

}  // namespace platform::capture
