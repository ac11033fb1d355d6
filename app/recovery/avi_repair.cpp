/*
 * Rewrites an AVI through a filesrc, avidemux, avimux and filesink pipeline into a hidden
 * temporary file beside it. Each video or audio stream the demuxer finds is linked to a new muxer
 * pad through its own queue. A probe on every video queue counts frames and tracks the latest
 * frame end in a mutex-guarded Remux shared with the streaming threads. The calling thread polls
 * the bus for end of stream or an error, watching `cancel`, then reads those counts under the
 * lock. Only a finished, error-free copy with at least one frame is given the original's mode,
 * synced, renamed over the original, and its folder synced; any other copy is removed.
 */
#include "app/recovery/avi_repair.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/system/unique_fd.h"

namespace orvantix::recovery {

namespace {

namespace fs = std::filesystem;

// Lets the smart pointers below drop their reference with gst_object_unref instead of delete.
struct ObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;

struct MessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;

// Filled from the demuxer's streaming thread.
struct Remux {
  // Borrowed from the pipeline, which owns both, and set before the pad-added handler is
  // connected.
  GstElement* pipeline = nullptr;
  GstElement* muxer = nullptr;
  std::mutex mutex;
  // Counted by OnVideoFrame; `end` is the largest presentation time plus duration seen so far, in
  // nanoseconds.
  std::uint64_t frames = 0;
  GstClockTime end = 0;
  // Set by the last stream that could not be linked, and used as the error only when the bus
  // reported none.
  std::string linkError;
};

// Runs on a streaming thread for each buffer that leaves a video queue. Example: a buffer at 2 s
// lasting 40 ms raises `end` to 2.04 s unless a later one already went further. A buffer with no
// timestamp is counted but does not move `end`.
GstPadProbeReturn OnVideoFrame(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto& remux = *static_cast<Remux*>(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  std::lock_guard lock(remux.mutex);
  ++remux.frames;
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    GstClockTime end = GST_BUFFER_PTS(buffer);
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) end += GST_BUFFER_DURATION(buffer);
    if (end > remux.end) remux.end = end;
  }
  return GST_PAD_PROBE_OK;
}

// Each stream of the file gets a queue and a pad of the muxer, so the
// muxer sees what the original held: video and, when recorded, sound.
void OnDemuxerPad(GstElement*, GstPad* pad, gpointer data) {
  auto& remux = *static_cast<Remux*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // A pad that has not negotiated yet has no current caps, so it is asked what it could carry.
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const std::string type = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  gst_caps_unref(caps);
  // A stream of image/jpeg frames is treated as video and gets a video pad.
  const bool video = type.rfind("video/", 0) == 0 || type == "image/jpeg";
  const bool audio = type.rfind("audio/", 0) == 0;
  // Any other stream is left unlinked and does not count as an error.
  if (!video && !audio) return;

  GstElement* queue = gst_element_factory_make("queue", nullptr);
  gst_bin_add(GST_BIN(remux.pipeline), queue);
  GstPad* muxerPad = gst_element_request_pad_simple(remux.muxer, video ? "video_%u" : "audio_%u");
  GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
  GstPad* queueSource = gst_element_get_static_pad(queue, "src");
  // The queue is linked to the muxer before the demuxer pad feeds the queue, so the demuxer link
  // is made only once the queue has somewhere to send data. A missing muxer pad skips both links.
  const bool linked = muxerPad && gst_pad_link(queueSource, muxerPad) == GST_PAD_LINK_OK &&
                      gst_pad_link(pad, queueSink) == GST_PAD_LINK_OK;
  if (linked && video)
    gst_pad_add_probe(queueSource, GST_PAD_PROBE_TYPE_BUFFER, OnVideoFrame, &remux, nullptr);
  // The queue joins a pipeline that is already starting, so it has to be brought to the pipeline's
  // state itself.
  gst_element_sync_state_with_parent(queue);
  gst_object_unref(queueSink);
  gst_object_unref(queueSource);
  if (muxerPad) gst_object_unref(muxerPad);
  // The failure is only recorded here on the streaming thread, and RepairAvi reads it after the
  // pipeline has stopped.
  if (!linked) {
    std::lock_guard lock(remux.mutex);
    remux.linkError = "the " + type + " stream cannot be written again";
  }
}

std::string MessageText(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// Opens the path and fsyncs it, returning errno when either step fails. It is used with
// O_DIRECTORY to sync a folder.
std::error_code SyncFile(const fs::path& path, int flags) {
  platform::system::UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd.IsOpen() || ::fsync(fd.Get()) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace

fs::path RepairTemporaryFile(const fs::path& file) {
  // Example: /rec/cam.avi gives /rec/.cam.avi.repair. The leading dot hides the file, and keeping
  // it in the same folder keeps the rename on one filesystem.
  return file.parent_path() / ("." + file.filename().string() + ".repair");
}

RepairResult RepairAvi(const fs::path& file, const std::atomic<bool>& cancel) {
  gst_init(nullptr, nullptr);
  RepairResult result;
  const fs::path temporary = RepairTemporaryFile(file);
  std::error_code ec;
  // This removes any copy left by a killed repair; the error is ignored because an absent file is
  // the usual case.
  fs::remove(temporary, ec);

  // Sinking the floating reference makes `pipeline` the owner; releasing it also frees every
  // element added to it.
  ElementPtr pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("repair"))));
  GstElement* source = gst_element_factory_make("filesrc", nullptr);
  GstElement* demuxer = gst_element_factory_make("avidemux", nullptr);
  GstElement* muxer = gst_element_factory_make("avimux", nullptr);
  GstElement* sink = gst_element_factory_make("filesink", nullptr);
  if (!source || !demuxer || !muxer || !sink) {
    // Elements never added to a bin are still floating, so each one is sunk and then unreffed to
    // free it.
    for (GstElement* e : {source, demuxer, muxer, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    result.error = "the AVI elements of GStreamer are missing";
    return result;
  }
  gst_bin_add_many(GST_BIN(pipeline.get()), source, demuxer, muxer, sink, nullptr);
  g_object_set(source, "location", file.c_str(), nullptr);
  g_object_set(sink, "location", temporary.c_str(), nullptr);
  // The demuxer's pads appear only as streams are found, so the demuxer-to-muxer links are made in
  // OnDemuxerPad.
  gst_element_link(source, demuxer);
  gst_element_link(muxer, sink);
  // `remux` lives on this stack frame; the pipeline is stopped and the handler disconnected before
  // it ends.
  Remux remux;
  remux.pipeline = pipeline.get();
  remux.muxer = muxer;
  g_signal_connect(demuxer, "pad-added", G_CALLBACK(OnDemuxerPad), &remux);

  BusPtr bus(gst_element_get_bus(pipeline.get()));
  bool finished = false;
  bool writing = false;  // the error is the copy's, not the original's
  std::string error;
  // A start that fails has said why on the bus.
  const bool started =
      gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  // The loop ends at the first error, at end of stream, or on cancel. The 100 ms wait bounds how
  // long a cancel goes unseen.
  while (error.empty() && !finished && !cancel.load()) {
    // After a failed start the pop does not wait: it reads an error that is already queued, or
    // finds none and ends the loop with a generic error.
    MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), started ? 100 * GST_MSECOND : 0,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message) {
      if (!started) error = "the repair would not start";
      continue;
    }
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
      finished = true;
      continue;
    }
    error = MessageText(message.get());
    const GstObject* from = GST_MESSAGE_SRC(message.get());
    // An error raised by the muxer or the sink means the copy failed; one raised anywhere else
    // means the original could not be read.
    writing = from == GST_OBJECT(muxer) || from == GST_OBJECT(sink);
  }
  // Setting the pipeline to NULL stops its streaming threads, so `remux` is no longer written when
  // it is read below.
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  g_signal_handlers_disconnect_by_data(demuxer, &remux);

  {
    std::lock_guard lock(remux.mutex);
    result.frames = remux.frames;
    result.duration = std::chrono::nanoseconds(remux.end);
    // A stream that could not be linked fails the repair even when the rest reached end of stream.
    if (error.empty()) error = remux.linkError;
  }
  // With no error, a cancel gives kCancelled. Zero frames with no writing error gives kNoFrames;
  // for example, an empty file reaching end of stream gives "it holds no frame". Every other case
  // keeps the default kFailed with its error.
  if (!finished || !error.empty() || result.frames == 0) {
    fs::remove(temporary, ec);
    if (cancel.load() && error.empty()) {
      result.outcome = RepairOutcome::kCancelled;
    } else if (result.frames == 0 && !writing) {
      result.outcome = RepairOutcome::kNoFrames;
      result.error = error.empty() ? "it holds no frame" : error;
    } else {
      result.error = error;
    }
    return result;
  }

  // The copy keeps the original's mode, reaches the disk before it
  // replaces the original, and the rename reaches it with the folder.
  fs::permissions(temporary, fs::status(file, ec).permissions() & fs::perms::mask, ec);
  // If the sync fails, the copy is removed and the original is left untouched.
  if (const std::error_code synced = SyncFile(temporary, O_RDONLY)) {
    fs::remove(temporary, ec);
    result.error = "the repaired copy cannot be written: " + synced.message();
    return result;
  }
  // The rename replaces the file in one step, so the path holds either the whole original or the
  // whole copy. If it fails, the copy is removed.
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    result.error =
        std::string("the repaired copy cannot replace the file: ") + std::strerror(errno);
    fs::remove(temporary, ec);
    return result;
  }
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // The result of the folder sync is not checked, because the file has already been replaced.
  SyncFile(folder, O_RDONLY | O_DIRECTORY);
  result.outcome = RepairOutcome::kRepaired;
  return result;
}

}  // namespace orvantix::recovery
