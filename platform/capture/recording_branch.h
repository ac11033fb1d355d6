// The AVI capture: a branch added to the preview's tee at StartCapture and
// taken off at StopCapture. It runs in GStreamer's threads, so the file gets
// every frame at an even rate however slowly the UI thread handles frames.
//
//   tee ! queue ! [jpegdec] ! videoconvert ! videoscale ! I420 ! jpegenc ! avimux ! filesink
//   tee ! queue ! avimux ! filesink            (the camera's own JPEG frames)
//   audio source ! audioconvert ! audioresample ! S16LE ! queue ! avimux
//
// Finishing sends EOS into the branch; avimux then writes its index and
// header, and the file is complete once the EOS reaches the filesink.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/capture/driver_settings.h"
#include "platform/system/file_flusher.h"

namespace platform::capture {

struct RecordingSettings {
  std::string path;
  int jpegQuality = 85;
  AudioFormat audioFormat;
  bool jpegInput = false;       // the tee carries JPEG frames
  bool keepCameraJpeg = false;  // with jpegInput: write them as they come
  FrameSize size;               // scale to this; zeros: the frames' own size
};

class RecordingBranch {
 public:
  // name: unique per capture, starting with kCaptureBranchPrefix.
  // audioSource: a new element giving the sound, or nullptr for video only.
  // Throws std::runtime_error when the branch cannot be built.
  RecordingBranch(const std::string& name, GstElement* pipeline, GstElement* tee,
                  const RecordingSettings& settings, GstElement* audioSource);
  ~RecordingBranch();
  RecordingBranch(const RecordingBranch&) = delete;
  RecordingBranch& operator=(const RecordingBranch&) = delete;

  void Start();  // throws std::runtime_error

  bool HasFrames() const;
  // The frame of that running time went into the file.
  bool IsWritten(GstClockTime runningTime) const;
  std::uint64_t FramesWritten() const;

  void RequestFinish();
  bool Finished() const;
  // Waits until a frame arrives or the file is finished, or the timeout.
  void WaitForChange(std::chrono::milliseconds timeout) const;

  const std::string& Name() const { return name_; }
  void SetJpegQuality(int quality);  // no effect on the camera's own frames

  struct State;  // shared with the pad probes

 private:
  std::shared_ptr<State> state_;
  std::string name_;
  GstElement* pipeline_;
  GstElement* tee_;
  GstElement* bin_ = nullptr;  // our own reference
  GstElement* encoder_ = nullptr;
  GstElement* audioSource_ = nullptr;
  GstPad* teePad_ = nullptr;  // our own reference
  bool added_ = false;
  bool finishRequested_ = false;
  // Bounds what a power cut takes from the file while it is written.
  std::unique_ptr<system::FileFlusher> flusher_;
};

}  // namespace platform::capture
