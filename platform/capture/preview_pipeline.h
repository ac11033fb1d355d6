// The running preview of one driver:
//
//   source ! videorate ! rate caps ! tee ! queue (1, leaky) ! [jpegdec] !
//     videoconvert ! videoscale ! BGR ! appsink
//
// The tee carries the camera's own frames at the chosen rate; the capture
// branch hangs off it (see RecordingBranch), so it never gets frames that
// were turned into BGR. For a live camera, a gate after the leaky queue holds
// the newest frame and lets one through each time the UI thread asks for one
// (RequestFrame), so only the frames that are taken are decoded and
// converted. The callbacks run on GStreamer
// threads (or wherever GStreamer calls them): they must only hand over to
// the UI thread.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/capture/driver_list.h"
#include "platform/capture/driver_settings.h"
#include "platform/capture/gst_util.h"
#include "platform/capture/source_factory.h"

namespace platform::capture {

class SceneRenderer;

// Capture branches are bins whose names start with this; an error names the
// branch it came from, found while the branch is still in the pipeline.
inline constexpr const char* kCaptureBranchPrefix = "capture-branch";

struct PipelineCallbacks {
  std::function<void()> sampleReady;
  // Errors, state changes, segment-done and latency; branch: the name of the
  // capture branch that posted it, empty for the preview itself.
  std::function<void(MessagePtr message, std::string branch)> message;
  std::function<void()> sourceEnded;  // the source sent end-of-stream
};

class PreviewPipeline {
 public:
  // Throws std::runtime_error when the pipeline cannot be built.
  PreviewPipeline(const DriverEntry& driver, const FormatChoice& format, int fps,
                  std::shared_ptr<SceneRenderer> scene, PipelineCallbacks callbacks);
  // Over a source built elsewhere (tests give their own); outputSize: the
  // size frames are scaled to, zeros for the source's own.
  PreviewPipeline(SourceParts source, int fps, FrameSize outputSize, PipelineCallbacks callbacks);
  ~PreviewPipeline();
  PreviewPipeline(const PreviewPipeline&) = delete;
  PreviewPipeline& operator=(const PreviewPipeline&) = delete;

  // Plays and waits (bounded) for the first frame; throws std::runtime_error
  // with the device's error text when it will not play.
  void Start(std::chrono::milliseconds timeout);

  SamplePtr TryPullSample();
  // Lets the next frame through to the appsink; one frame per call.
  void RequestFrame();
  // When the source last gave a frame (the start, before the first one).
  std::chrono::steady_clock::time_point LastSampleTime() const;
  void SetBalance(int brightness, int contrast);  // files and URIs only
  void RestartLoop();                             // after SEGMENT_DONE

  GstElement* Pipeline() const { return pipeline_.get(); }
  GstElement* Tee() const { return tee_; }
  // What the tee carries: the camera's JPEG frames, else raw video.
  bool CarriesJpeg() const { return jpeg_; }
  // The size a capture must scale to; zeros: the frames' own.
  FrameSize OutputSize() const { return outputSize_; }

 private:
  static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer self);
  static GstPadProbeReturn OnSourceEvent(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn OnSourceFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn OnGate(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  void Build(SourceParts source, int fps);
  void SetPaced(bool paced);
  std::string OutputCaps(int fps) const;
  void MarkSample();
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline,
               const bool& flag);

  PipelineCallbacks callbacks_;
  ElementPtr pipeline_;
  GstElement* balance_ = nullptr;
  GstElement* outputCaps_ = nullptr;
  GstElement* tee_ = nullptr;
  GstElement* queue_ = nullptr;
  GstElement* sink_ = nullptr;
  GstPad* seekPad_ = nullptr;
  bool loops_ = false;
  bool jpeg_ = false;
  FrameSize outputSize_;
  std::atomic<bool> gated_{true};
  std::mutex gateMutex_;
  std::condition_variable gateChanged_;
  bool frameWanted_ = true;
  bool stopping_ = false;
  std::chrono::milliseconds holdLimit_{40};  // a frame time, within bounds

  std::mutex mutex_;
  std::condition_variable changed_;
  bool firstSample_ = false;
  std::atomic<std::chrono::steady_clock::rep> lastSample_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace platform::capture
