/*
 * Builds live test sources for the pipeline tests and records, through a probe, every buffer that
 * reaches a tee's sink pad. The probe runs on a streaming thread, while the query methods run on
 * the test thread, so all recorded state is guarded by one mutex.
 */
#include "fake_camera.h"

#include <gtest/gtest.h>

namespace capture_test {

using platform::capture::CapsPtr;
using platform::capture::SourceParts;

// Parsed with ghost pads so the bin links like a camera; on a parse error the test is marked
// failed, but the parts are still returned.
SourceParts FakeCamera(const std::string& caps, bool jpeg) {
  const std::string description = "videotestsrc is-live=true pattern=ball ! capsfilter caps=\"" +
                                  caps + "\"" + (jpeg ? " ! jpegenc quality=80" : "");
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (error) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  SourceParts parts;
  parts.bin = bin;
  parts.jpeg = jpeg;
  return parts;
}

// pad_ keeps a reference to the sink pad so the probe can be removed later.
TeeRecorder::TeeRecorder(GstElement* tee) {
  pad_.reset(gst_element_get_static_pad(tee, "sink"));
  probe_ = gst_pad_add_probe(pad_.get(), GST_PAD_PROBE_TYPE_BUFFER, &TeeRecorder::OnBuffer, this,
                             nullptr);
}

// Removing the probe stops callbacks before the recorder's members go away.
TeeRecorder::~TeeRecorder() { gst_pad_remove_probe(pad_.get(), probe_); }

// Returns an extra reference, or nullptr when no frame had that timestamp.
SamplePtr TeeRecorder::Frame(GstClockTime pts) {
  std::lock_guard lock(mutex_);
  const auto found = frames_.find(pts);
  return found == frames_.end() ? nullptr : SamplePtr(gst_sample_ref(found->second.get()));
}

std::size_t TeeRecorder::Count() {
  std::lock_guard lock(mutex_);
  return count_;
}

// The map is ordered by timestamp, so rbegin is the latest one seen.
GstClockTime TeeRecorder::Newest() {
  std::lock_guard lock(mutex_);
  return frames_.empty() ? GST_CLOCK_TIME_NONE : frames_.rbegin()->first;
}

std::vector<std::string> TeeRecorder::Bytes() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> all;
  for (const auto& [pts, sample] : frames_) {
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    // A buffer that cannot be mapped is left out, so the result may be shorter than the frame
    // count.
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) continue;
    all.emplace_back(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
  }
  return all;
}

// A later buffer with the same timestamp replaces the stored one, but count_ still grows, so Count
// can exceed the number of kept frames.
GstPadProbeReturn TeeRecorder::OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<TeeRecorder*>(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  CapsPtr caps(gst_pad_get_current_caps(pad));
  std::lock_guard lock(self->mutex_);
  ++self->count_;
  self->frames_[GST_BUFFER_PTS(buffer)].reset(gst_sample_new(buffer, caps.get(), nullptr, nullptr));
  return GST_PAD_PROBE_OK;
}

}  // namespace capture_test
