#include "platform/capture/preview_pipeline.h"

#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_camera.h"
#include "platform/capture/frame_view.h"
#include "platform/capture/scene_renderer.h"

namespace platform::capture {
namespace {

using namespace std::chrono_literals;
using capture_test::FakeCamera;
using capture_test::TeeRecorder;

// Every message holds its source; one that is never released keeps the
// element (a whole finished capture branch, in the program) alive.
TEST(PreviewPipelineTest, BusMessagesAreReleasedOnceWhetherDroppedOrForwarded) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  DriverEntry driver;
  driver.kind = DriverEntry::Kind::kVirtual;
  std::vector<MessagePtr> forwarded;
  PipelineCallbacks callbacks;
  callbacks.message = [&](MessagePtr message, std::string) {
    forwarded.push_back(std::move(message));
  };
  PreviewPipeline pipeline(driver, {}, 5, std::make_shared<SceneRenderer>(20, 5),
                           std::move(callbacks));
  ElementPtr source(GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("identity", "x"))));
  ASSERT_EQ(GST_OBJECT_REFCOUNT_VALUE(source.get()), 1);
  BusPtr bus(gst_element_get_bus(pipeline.Pipeline()));

  GstObject* from = GST_OBJECT(source.get());
  struct Case {
    const char* what;
    std::function<GstMessage*()> make;
    std::size_t forwarded;
  };
  const Case cases[] = {
      {"dropped", [&] { return gst_message_new_eos(from); }, 0},
      {"dropped", [&] { return gst_message_new_buffering(from, 50); }, 0},
      {"forwarded", [&] { return gst_message_new_latency(from); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gst_bus_post(bus.get(), c.make());
    ASSERT_EQ(forwarded.size(), c.forwarded);
    forwarded.clear();  // what the program does once it handled the message
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(source.get()), 1);
  }
}

// Waits are for events; this limit only ends a pipeline that hangs.
constexpr std::chrono::seconds kHangLimit{60};

// Polls until done() or the limit; answers done().
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kHangLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// What the element chain before the tee made of one camera frame (it
// decoded, converted and scaled every frame to BGR there).
std::vector<std::uint8_t> ReferenceBgr(GstSample* frame, bool jpeg, const std::string& size) {
  const std::string description = std::string("appsrc name=in format=time ! ") +
                                  (jpeg ? "jpegdec ! " : "") +
                                  "videoconvert ! videoscale ! video/x-raw,format=BGR" + size +
                                  " ! appsink name=out sync=false";
  GError* error = nullptr;
  ElementPtr pipeline(gst_parse_launch(description.c_str(), &error));
  if (error) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  ElementPtr in(gst_bin_get_by_name(GST_BIN(pipeline.get()), "in"));
  ElementPtr out(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
  g_object_set(in.get(), "caps", gst_sample_get_caps(frame), nullptr);
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  gst_app_src_push_buffer(GST_APP_SRC(in.get()), gst_buffer_ref(gst_sample_get_buffer(frame)));
  SamplePtr converted(gst_app_sink_try_pull_sample(
      GST_APP_SINK(out.get()),
      std::chrono::duration_cast<std::chrono::nanoseconds>(kHangLimit).count()));
  std::vector<std::uint8_t> bytes;
  if (converted) {
    const FrameView view(converted.get());
    if (view.Valid()) bytes.assign(view.Data(), view.Data() + view.Size());
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return bytes;
}

SamplePtr PullWithin(PreviewPipeline& pipeline, std::chrono::milliseconds timeout) {
  SamplePtr sample;
  WaitUntil([&] { return (sample = pipeline.TryPullSample()) != nullptr; }, timeout);
  return sample;
}

GstElement* ByName(PreviewPipeline& pipeline, const char* name) {
  GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline.Pipeline()), name);
  if (element) gst_object_unref(element);  // the pipeline keeps it
  return element;
}

// The frame handed to the measure is the same BGR as before the tee moved
// ahead of the converter, frame by frame, from every kind of camera; and
// only the frames that are asked for are converted, the newest each time.
TEST(PreviewPipelineTest, TakenFramesAreTheSameBgrAndOnlyTheyAreConverted) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  struct Case {
    const char* caps;
    bool jpeg;
    FrameSize outputSize;
  };
  const Case cases[] = {
      {"video/x-raw,format=BGR,width=321,height=241,framerate=25/1", false, {}},
      {"video/x-raw,format=I420,width=320,height=240,framerate=25/1", false, {}},
      {"video/x-raw,format=YUY2,width=640,height=480,framerate=30/1", false, {}},
      {"video/x-raw,format=I420,width=320,height=240,framerate=25/1", true, {}},
      {"video/x-raw,format=I420,width=320,height=240,framerate=25/1", false, {160, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caps) + (c.jpeg ? " as JPEG" : "") +
                 (c.outputSize.width ? " scaled" : ""));
    PreviewPipeline pipeline(FakeCamera(c.caps, c.jpeg), 25, c.outputSize, {});
    TeeRecorder tee(pipeline.Tee());
    PadPtr converterIn(gst_element_get_static_pad(ByName(pipeline, "output-caps"), "sink"));
    std::atomic<int> converted{0};
    gst_pad_add_probe(
        converterIn.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
          ++*static_cast<std::atomic<int>*>(data);
          return GST_PAD_PROBE_OK;
        },
        &converted, nullptr);
    ASSERT_NO_THROW(pipeline.Start(kHangLimit));
    EXPECT_EQ(pipeline.CarriesJpeg(), c.jpeg);
    const std::string size = c.outputSize.width
                                 ? ",width=" + std::to_string(c.outputSize.width) +
                                       ",height=" + std::to_string(c.outputSize.height) +
                                       ",pixel-aspect-ratio=1/1"
                                 : "";
    for (int round = 0; round < 4; ++round) {
      SamplePtr sample = PullWithin(pipeline, kHangLimit);
      ASSERT_TRUE(sample) << "no frame after request " << round;
      // A handler that is still at work while three frames pass the tee.
      const std::size_t teeBefore = tee.Count();
      const int convertedBefore = converted;
      ASSERT_TRUE(WaitUntil([&] { return tee.Count() >= teeBefore + 3; })) << "the camera stopped";
      EXPECT_GE(tee.Count(), teeBefore + 3);
      EXPECT_EQ(converted, convertedBefore) << "frames converted that nobody asked for";

      const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample.get()));
      SamplePtr source = tee.Frame(pts);
      ASSERT_TRUE(source) << "the taken frame did not pass the tee";
      const FrameView view(sample.get());
      ASSERT_TRUE(view.Valid());
      const std::vector<std::uint8_t> bgr(view.Data(), view.Data() + view.Size());
      EXPECT_TRUE(bgr == ReferenceBgr(source.get(), c.jpeg, size)) << "frame at " << pts;

      // The next frame taken is the newest that came meanwhile (or one that
      // was on its way), not one from when the last was taken.
      const GstClockTime newest = tee.Newest();
      pipeline.RequestFrame();
      SamplePtr next = PullWithin(pipeline, kHangLimit);
      ASSERT_TRUE(next);
      EXPECT_GE(GST_BUFFER_PTS(gst_sample_get_buffer(next.get())) + 40 * GST_MSECOND, newest);
      pipeline.RequestFrame();
    }
  }
}

}  // namespace
}  // namespace platform::capture
