#include "platform/capture/preview_pipeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/capture/scene_renderer.h"

namespace platform::capture {
namespace {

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

}  // namespace
}  // namespace platform::capture
