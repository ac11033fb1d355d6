#include "platform/capture/virtual_camera.h"

#include <gtest/gtest.h>

namespace platform::capture {
namespace {

using Kind = VirtualCamera::Kind;

struct ParseCase {
  const char* value;
  const char* size;
  Kind kind;
  int calm, motion, width, height;
  const char* name;
};

TEST(VirtualCameraTest, ParsesTheKindsOfCamera) {
  const ParseCase cases[] = {
      {"scene", "", Kind::kScene, 20, 5, 640, 480, "Virtual camera (scene 20/5)"},
      {"scene:1,1", "", Kind::kScene, 1, 1, 640, 480, "Virtual camera (scene 1/1)"},
      {"scene:30,0", "", Kind::kScene, 30, 0, 640, 480, "Virtual camera (scene 30/0)"},
      {"scene:0,4", "", Kind::kScene, 0, 4, 640, 480, "Virtual camera (scene 0/4)"},
      {"scene", "1280x720", Kind::kScene, 20, 5, 1280, 720, "Virtual camera (scene 20/5)"},
      {"scene", "12x12", Kind::kScene, 20, 5, 640, 480, "Virtual camera (scene 20/5)"},
      {"scene", "wide", Kind::kScene, 20, 5, 640, 480, "Virtual camera (scene 20/5)"},
      {"/videos/clip.avi", "", Kind::kFile, 20, 5, 640, 480, "Virtual camera (file clip.avi)"},
      {"clip.mp4", "", Kind::kFile, 20, 5, 640, 480, "Virtual camera (file clip.mp4)"},
      {"rtsp://cam.local/live", "", Kind::kUri, 20, 5, 640, 480,
       "Virtual camera (stream rtsp://cam.local/live)"},
      // Credentials in a camera URI must not reach menus, logs and mails.
      {"rtsp://admin:secret@cam.local:554/live", "", Kind::kUri, 20, 5, 640, 480,
       "Virtual camera (stream rtsp://cam.local:554/live)"},
      {"file:///tmp/a.avi", "", Kind::kUri, 20, 5, 640, 480,
       "Virtual camera (stream file:///tmp/a.avi)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.size);
    std::string problem;
    const auto camera = ParseVirtualCamera(c.value, c.size, &problem);
    ASSERT_TRUE(camera.has_value());
    // A size that is not understood is said, though the camera stays.
    const bool sizeRefused = std::string(c.size) == "12x12" || std::string(c.size) == "wide";
    if (sizeRefused) {
      EXPECT_NE(problem.find(std::string("ORVANTIX_VIRTUAL_CAMERA_SIZE=") + c.size),
                std::string::npos)
          << problem;
    } else {
      EXPECT_EQ(problem, "");
    }
    EXPECT_EQ(camera->kind, c.kind);
    EXPECT_EQ(camera->calmSeconds, c.calm);
    EXPECT_EQ(camera->motionSeconds, c.motion);
    EXPECT_EQ(camera->width, c.width);
    EXPECT_EQ(camera->height, c.height);
    EXPECT_EQ(camera->Name(), c.name);
  }
}

TEST(VirtualCameraTest, RejectsMalformedValues) {
  for (const char* value : {"", "scene:", "scene:5", "scene:a,b", "scene:-1,2", "scene:0,0",
                            "scene:1,2,3", "scene:99999999,1"}) {
    SCOPED_TRACE(value);
    std::string problem;
    EXPECT_FALSE(ParseVirtualCamera(value, "", &problem).has_value());
    // Refused aloud, except the empty value that asks for no camera.
    if (*value) {
      EXPECT_NE(problem.find(std::string("ORVANTIX_VIRTUAL_CAMERA=") + value), std::string::npos)
          << problem;
      EXPECT_NE(problem.find("scene:20,5"), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "");
    }
  }
}

}  // namespace
}  // namespace platform::capture
