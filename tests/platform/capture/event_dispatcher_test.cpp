/*
 * Tests that EventDispatcher never nests handler calls: a frame delivered while a handler runs is
 * refused, and statuses posted then are held until the handler returns and arrive in order. The
 * recorder's maxDepth shows how deep calls went, and the last two tests check that the dispatcher
 * survives a handler that destroys it or throws.
 */
#include "platform/capture/event_dispatcher.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "capture_test_support.h"

namespace platform::capture {
namespace {

using capture_test::EventRecorder;
using capture_test::RunFor;
using namespace std::chrono_literals;

// The handler runs twice, and both times its own DeliverFrame returns false; maxDepth 1 shows no
// call ran inside another, and Busy clears afterwards.
TEST(EventDispatcherTest, FrameDuringAHandlerIsDroppedNotNested) {
  QObject context;
  EventDispatcher dispatcher(&context);
  EventRecorder recorder;
  dispatcher.SetSink(&recorder);
  int nestedResults = 0;
  recorder.onFrame = [&](const FrameHeader& header, bool) {
    if (!dispatcher.DeliverFrame(header, true)) ++nestedResults;
  };
  FrameHeader header;
  EXPECT_TRUE(dispatcher.DeliverFrame(header, true));
  EXPECT_EQ(recorder.Count(true), 1);
  EXPECT_EQ(recorder.Count(false), 1);
  EXPECT_EQ(nestedResults, 2);
  EXPECT_EQ(recorder.maxDepth, 1);
  EXPECT_FALSE(dispatcher.Busy());
}

// Even though the handler spins the event loop, the posted statuses wait until it returns and then
// arrive in posting order.
TEST(EventDispatcherTest, StatusWaitsForTheRunningHandler) {
  QObject context;
  EventDispatcher dispatcher(&context);
  EventRecorder recorder;
  dispatcher.SetSink(&recorder);
  recorder.onFrame = [&](const FrameHeader&, bool) {
    dispatcher.PostStatus(1, "first");
    dispatcher.PostStatus(2, "second");
    RunFor(20ms);  // the handler lets pending events run
    EXPECT_TRUE(recorder.statuses.empty());
  };
  dispatcher.DeliverFrame(FrameHeader{}, false);
  RunFor(20ms);
  ASSERT_EQ(recorder.statuses.size(), 2u);
  EXPECT_EQ(recorder.statuses[0], (std::pair<int, std::string>{1, "first"}));
  EXPECT_EQ(recorder.statuses[1], (std::pair<int, std::string>{2, "second"}));
  EXPECT_EQ(recorder.maxDepth, 1);
}

// After the handler frees the dispatcher and its context, DeliverFrame returns false, and the
// single recorded frame shows it did not go on to touch the freed objects.
TEST(EventDispatcherTest, AHandlerMayDestroyTheControl) {
  auto context = std::make_unique<QObject>();
  auto dispatcher = std::make_unique<EventDispatcher>(context.get());
  EventRecorder recorder;
  dispatcher->SetSink(&recorder);
  recorder.onFrame = [&](const FrameHeader&, bool) {
    dispatcher.reset();
    context.reset();
  };
  FrameHeader header;
  EXPECT_FALSE(dispatcher->DeliverFrame(header, true));
  EXPECT_EQ(recorder.frames.size(), 1u);
}

// The exception reaches the caller, and the dispatcher must not stay marked busy; the recorder's
// depth is reset by hand before the second delivery.
TEST(EventDispatcherTest, AThrowingHandlerDoesNotBlockLaterEvents) {
  QObject context;
  EventDispatcher dispatcher(&context);
  EventRecorder recorder;
  dispatcher.SetSink(&recorder);
  recorder.onFrame = [](const FrameHeader&, bool) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(dispatcher.DeliverFrame(FrameHeader{}, false), std::runtime_error);
  recorder.onFrame = nullptr;
  recorder.depth = 0;
  EXPECT_TRUE(dispatcher.DeliverFrame(FrameHeader{}, false));
}

}  // namespace
}  // namespace platform::capture
