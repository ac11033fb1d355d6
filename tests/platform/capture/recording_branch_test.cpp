#include "platform/capture/recording_branch.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture_test_support.h"
#include "fake_camera.h"
#include "platform/capture/preview_pipeline.h"

namespace platform::capture {
namespace {

using namespace std::chrono_literals;

std::uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | u[1] << 8 | u[2] << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

// The video frames of an AVI file, as stored, in file order.
void CollectFrames(const char* p, std::size_t size, std::vector<std::string>& frames) {
  std::size_t at = 0;
  while (at + 8 <= size) {
    const std::uint32_t length = Le32(p + at + 4);
    if (at + 8 + length > size) break;
    const char* body = p + at + 8;
    if (std::memcmp(p + at, "RIFF", 4) == 0 || std::memcmp(p + at, "LIST", 4) == 0) {
      CollectFrames(body + 4, length - 4, frames);
    } else if (std::memcmp(p + at, "00d", 3) == 0) {
      frames.emplace_back(body, length);
    }
    at += 8 + length + (length & 1);
  }
}

std::vector<std::string> AviFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> frames;
  CollectFrames(data.data(), data.size(), frames);
  return frames;
}

// A camera that sends JPEG frames is recorded as it sends them when its own
// frames are chosen; otherwise (and from a raw camera) the frames are
// encoded at the chosen quality. Either way the file plays.
TEST(RecordingBranchTest, JpegCameraFramesAreKeptOrEncodedAsChosen) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  QTemporaryDir dir;
  struct Case {
    const char* name;
    bool jpegCamera;
    bool keepCameraJpeg;
  };
  const Case cases[] = {
      {"own-jpeg", true, true},
      {"reencoded-jpeg", true, false},
      {"raw", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewPipeline pipeline(
        capture_test::FakeCamera("video/x-raw,format=I420,width=320,height=240,framerate=25/1",
                                 c.jpegCamera),
        25, {}, {});
    capture_test::TeeRecorder tee(pipeline.Tee());
    ASSERT_NO_THROW(pipeline.Start(5s));
    RecordingSettings settings;
    settings.path = dir.filePath(QString(c.name) + ".avi").toStdString();
    settings.jpegQuality = 30;
    settings.jpegInput = pipeline.CarriesJpeg();
    settings.keepCameraJpeg = c.keepCameraJpeg;
    RecordingBranch branch(std::string(kCaptureBranchPrefix) + "-1", pipeline.Pipeline(),
                           pipeline.Tee(), settings, nullptr);
    ASSERT_NO_THROW(branch.Start());
    std::this_thread::sleep_for(1s);
    branch.RequestFinish();
    for (int wait = 0; wait < 100 && !branch.Finished(); ++wait) branch.WaitForChange(50ms);
    ASSERT_TRUE(branch.Finished());

    const std::vector<std::string> frames = AviFrames(settings.path);
    EXPECT_GE(frames.size(), 20u);
    EXPECT_EQ(branch.FramesWritten(), frames.size());
    const capture_test::MediaInfo info = capture_test::Discover(settings.path);
    ASSERT_TRUE(info.readable) << info.report;
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.frameRate, "25/1");
    EXPECT_NE(info.report.find("JPEG"), std::string::npos) << info.report;

    const std::vector<std::string> sent = tee.Bytes();
    const std::set<std::string> camera(sent.begin(), sent.end());
    std::size_t asSent = 0;
    for (const auto& frame : frames) asSent += camera.count(frame);
    if (c.jpegCamera && c.keepCameraJpeg) {
      EXPECT_EQ(asSent, frames.size()) << "frames were decoded and encoded again";
    } else {
      EXPECT_EQ(asSent, 0u);
    }
  }
}

}  // namespace
}  // namespace platform::capture
