// The capture session on its own: no widget and no widgets application,
// only an event loop, as a watch without a window would run it.
#include "platform/capture/capture_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "capture_test_support.h"
#include "platform/capture/environment.h"

namespace platform::capture {
namespace {

using namespace std::chrono_literals;
using capture_test::Discover;
using capture_test::EventRecorder;
using capture_test::MediaInfo;
using capture_test::RunUntil;
using capture_test::ScopedEnv;

class CaptureSessionTest : public testing::Test {
 protected:
  // Connects a new session to the virtual camera of the given value.
  void Open(const char* camera, const char* size = "320x240") {
    ScopedEnv env(kVirtualCameraVariable, camera);
    ScopedEnv envSize(kVirtualCameraSizeVariable, size);
    session_ = std::make_unique<CaptureSession>();
    session_->SetEventSink(&events_);
    session_->SetFrameRate(25);
    if (!settingsFile_.empty()) session_->SetSettingsFile(settingsFile_);
    for (int index = 0; index < CaptureControl::kMaxDrivers; ++index) {
      if (session_->DriverName(index).starts_with("Virtual camera")) index_ = index;
    }
    ASSERT_GE(index_, 0);
    session_->SetDriverIndex(index_);
  }

  bool WaitFrames(int count) {
    const std::size_t target = events_.frames.size() + count;
    return RunUntil([&] { return events_.frames.size() >= target; }, 5s);
  }

  std::string File(const char* name) const { return dir_.filePath(name).toStdString(); }

  QTemporaryDir dir_;
  std::string settingsFile_;
  EventRecorder events_;
  std::unique_ptr<CaptureSession> session_;
  int index_ = -1;
};

// The picture a window would paint is the frame the events carried, and
// whoever paints it hears of each frame before its events run.
TEST_F(CaptureSessionTest, DeliversFramesAndCapturesWithoutAWidget) {
  ASSERT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
  Open("scene");
  std::size_t newFrames = 0;
  std::size_t changes = 0;
  bool pictureKeptWhenChanged = false;
  session_->SetPictureObserver([&] { ++newFrames; },
                               [&] {
                                 ++changes;
                                 pictureKeptWhenChanged =
                                     pictureKeptWhenChanged || session_->LatestPicture().data;
                               });
  std::uint64_t lastNumber = 0;
  events_.onFrame = [&](const FrameHeader& header, bool stream) {
    const Picture picture = session_->LatestPicture();
    EXPECT_EQ(picture.data.get(), header.lpData);
    EXPECT_EQ(picture.width, header.width);
    EXPECT_EQ(picture.height, header.height);
    if (stream) return;  // the same frame's FrameCallback follows
    EXPECT_GT(picture.number, lastNumber);
    lastNumber = picture.number;
    EXPECT_EQ(newFrames, static_cast<std::size_t>(events_.Count(false)))
        << "the observer was not told first";
  };
  ASSERT_TRUE(WaitFrames(5));
  EXPECT_EQ(events_.frames.back().width, 320);
  EXPECT_TRUE(session_->IsConnected());

  const std::string path = File("headless.avi");
  session_->SetCaptureFile(path);
  session_->StartCapture();
  ASSERT_TRUE(WaitFrames(10));
  session_->StopCapture();
  const MediaInfo info = Discover(path);
  ASSERT_TRUE(info.readable) << info.report;
  EXPECT_EQ(info.width, 320);
  EXPECT_GT(session_->FramesCaptured(), 0u);

  // Connecting the driver anew takes the picture down first.
  EXPECT_EQ(changes, 0u);
  session_->SetDriverIndex(index_);
  EXPECT_GE(changes, 1u);
  EXPECT_FALSE(pictureKeptWhenChanged);
  ASSERT_TRUE(WaitFrames(3)) << "frames did not resume";
}

// A camera that went away leaves no picture, and the reason to show instead.
TEST_F(CaptureSessionTest, LostCameraLeavesItsReasonForThePicture) {
  const std::string clip = File("short.avi");
  ASSERT_TRUE(capture_test::MakeClip(clip, 10, 160, 120, 25));
  const std::string uri = "file://" + clip;
  Open(uri.c_str());
  // Gone for good: no try brings it back while the test looks.
  ASSERT_EQ(std::rename(clip.c_str(), File("gone.avi").c_str()), 0);
  bool told = false;
  session_->SetPictureObserver(nullptr, [&] { told = true; });
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusDeviceLost); }, 5s));
  EXPECT_TRUE(told) << "whoever shows the picture was not told";
  EXPECT_TRUE(session_->IsLost());
  EXPECT_EQ(session_->LostReason(), "The stream ended");
  EXPECT_FALSE(session_->LatestPicture().data);
  EXPECT_FALSE(session_->IsConnected());
  session_.reset();
}

// Changes made while a dialog is open are stored once, when it closes.
TEST_F(CaptureSessionTest, DialogChangesAreStoredWhenTheDialogEnds) {
  settingsFile_ = File("KelvraDevices.ini");
  Open("scene");
  auto stored = [&] {
    std::ifstream in(settingsFile_);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  session_->BeginDialog();
  session_->SetJpegQuality(30);
  session_->SetAudioFormat({22050, 2});
  EXPECT_EQ(stored(), "") << "stored while the dialog was open";
  session_->EndDialog();
  const std::string text = stored();
  EXPECT_NE(text.find("JpegQuality=30"), std::string::npos) << text;
  EXPECT_NE(text.find("AudioRate=22050"), std::string::npos) << text;

  session_->SetJpegQuality(40);  // without a dialog: at once
  EXPECT_NE(stored().find("JpegQuality=40"), std::string::npos);
}

}  // namespace
}  // namespace platform::capture
