// Stand-ins for the capture pipeline tests: a live camera of any raw format
// or one that sends JPEG frames, and a recorder of what passes the tee.
#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/gst_util.h"
#include "platform/capture/source_factory.h"

namespace capture_test {

using platform::capture::SamplePtr;

// A live test picture in the given caps, JPEG-encoded when jpeg is set, as
// a source bin the preview pipeline takes.
platform::capture::SourceParts FakeCamera(const std::string& caps, bool jpeg);

// Keeps every frame the tee passes, by timestamp, with its caps.
class TeeRecorder {
 public:
  explicit TeeRecorder(GstElement* tee);
  ~TeeRecorder();
  TeeRecorder(const TeeRecorder&) = delete;
  TeeRecorder& operator=(const TeeRecorder&) = delete;

  SamplePtr Frame(GstClockTime pts);
  std::size_t Count();
  GstClockTime Newest();
  // Every frame's bytes, for comparing with what a file holds.
  std::vector<std::string> Bytes();

 private:
  static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data);

  platform::capture::PadPtr pad_;
  gulong probe_ = 0;
  std::mutex mutex_;
  std::size_t count_ = 0;
  std::map<GstClockTime, SamplePtr> frames_;
};

}  // namespace capture_test
