/*
 * Checks how the engine lays out the window's frame and picture when the harness form is resized.
 * The frame follows the window's size change one for one, and the picture stays 240 twips smaller
 * than the frame in both directions. Both are held at zero instead of going negative. Resizing is
 * ignored while minimized, and a later Form_Resize applies the stored size.
 */
#include <gtest/gtest.h>

#include "tests/fakes/engine_harness.h"

namespace orvantix::tests {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  EngineHarness h;
  void SetUp() override { h.Start().Form_Load(); }
  // The window is always placed at 1000,1000. Only width and height vary, in twips.
  void ResizeTo(int width, int height) { h.form.SetWindowRect(Rect{1000, 1000, width, height}); }
};

TEST_F(LayoutTest, FrameFollowsTheWindowAndThePictureKeepsItsMargins) {
  const Rect frame = h.form.picFrame;
  // The window grows 1500 wide and shrinks 600 high against 7950 x 5805, the size the second test
  // shows gives back the loaded frame. The frame must change by the same amounts.
  ResizeTo(7950 + 1500, 5805 - 600);
  EXPECT_EQ(h.form.picFrame.width, frame.width + 1500);
  EXPECT_EQ(h.form.picFrame.height, frame.height - 600);
  EXPECT_EQ(h.form.kelvra.width, h.form.picFrame.width - 240);
  EXPECT_EQ(h.form.kelvra.height, h.form.picFrame.height - 240);
}

TEST_F(LayoutTest, TooSmallGivesZeroNeverNegativeAndGrowingBackRestores) {
  const Rect frame = h.form.picFrame;
  const Rect picture = h.form.kelvra;
  // Far too small for the frame's margins, so every derived size would be negative without the
  // clamp to zero.
  ResizeTo(100, 100);
  EXPECT_EQ(h.form.picFrame.width, 0);
  EXPECT_EQ(h.form.picFrame.height, 0);
  EXPECT_EQ(h.form.kelvra.width, 0);
  EXPECT_EQ(h.form.kelvra.height, 0);
  ResizeTo(7950, 5805);
  EXPECT_EQ(h.form.picFrame.width, frame.width);
  EXPECT_EQ(h.form.picFrame.height, frame.height);
  EXPECT_EQ(h.form.kelvra.width, picture.width);
  EXPECT_EQ(h.form.kelvra.height, picture.height);
}

TEST_F(LayoutTest, MarginsLeaveAFramePartlyVisible) {
  // 200 twips of frame are left: the frame keeps them, the picture cannot.
  const Rect frame = h.form.picFrame;
  // The width is chosen to leave the frame exactly 200 twips. The picture would need 200 - 240 =
  // -40, so it is held at 0.
  ResizeTo(7950 - (frame.width - 200), 5805);
  EXPECT_EQ(h.form.picFrame.width, 200);
  EXPECT_EQ(h.form.kelvra.width, 0);
}

TEST_F(LayoutTest, MinimizedWindowIsLeftAloneAndRestoringLaysOutAgain) {
  const Rect frame = h.form.picFrame;
  h.form.minimized = true;
  ResizeTo(3000, 2000);
  EXPECT_EQ(h.form.picFrame.width, frame.width);
  h.form.minimized = false;
  // Form_Resize is called directly after restoring. The 3000 x 2000 size stored while minimized is
  // then laid out: the frame changes by 3000 - 7950.
  h.engine->Form_Resize();
  EXPECT_EQ(h.form.picFrame.width, frame.width + 3000 - 7950);
}

}  // namespace
}  // namespace orvantix::tests
