// End-to-end tests of the capture widget with the virtual camera. They run
// real pipelines, so they take real seconds.
#include "platform/capture/capture_widget.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "capture_test_support.h"
#include "platform/capture/environment.h"

namespace platform::capture {
namespace {

using namespace std::chrono_literals;
using capture_test::Discover;
using capture_test::EventRecorder;
using capture_test::MediaInfo;
using capture_test::RunFor;
using capture_test::RunUntil;
using capture_test::ScopedEnv;
using capture_test::VirtualIndex;

// White text on the black picture area.
bool HasLightPixels(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The scan stops at the first pixel whose gray value is above 200, so a picture that has
      // text returns early.
      if (qGray(image.pixel(x, y)) > 200) return true;
    }
  }
  return false;
}

// Members are destroyed in reverse order: widget_ goes first while events_ is still alive to
// receive its last events, and dir_ goes last, after the widget has closed its files.
class CaptureWidgetTest : public testing::Test {
 protected:
  // Connects a new widget to the virtual camera of the given value.
  void Open(const char* camera, const char* size = nullptr, int fps = 25) {
    // The overrides last only while Open runs, so the widget has to take the camera and its size
    // from them during construction or SetDriverIndex. A null size unsets the variable, and the
    // scene then comes at 640x480.
    ScopedEnv env(kVirtualCameraVariable, camera);
    ScopedEnv envSize(kVirtualCameraSizeVariable, size);
    widget_ = std::make_unique<CaptureWidget>();
    widget_->resize(320, 240);
    widget_->SetEventSink(&events_);
    widget_->SetFrameRate(fps);
    // The settings file is set before connecting, so the stored choices for the device apply to
    // that connection.
    if (!settingsFile_.empty()) widget_->SetSettingsFile(settingsFile_);
    index_ = VirtualIndex(*widget_);
    // An ASSERT inside this helper returns only from Open, not from the test, so the test goes on
    // with an unconnected widget.
    ASSERT_GE(index_, 0);
    widget_->SetDriverIndex(index_);
  }

  bool WaitFrames(int count, std::chrono::milliseconds timeout = 5s) {
    // The target counts from the current number of frames, so only new frames count; clearing
    // frames resets the base.
    const std::size_t target = events_.frames.size() + count;
    return RunUntil([&] { return events_.frames.size() >= target; }, timeout);
  }

  std::string File(const char* name) const { return dir_.filePath(name).toStdString(); }

  // Captures for a while into a new file and returns what the file holds.
  MediaInfo CaptureFor(const std::string& path, std::chrono::milliseconds duration) {
    widget_->SetCaptureFile(path);
    widget_->StartCapture();
    // EXPECT rather than ASSERT, so the file is still stopped and examined when the capture did
    // not start.
    EXPECT_TRUE(widget_->IsCapturing());
    RunFor(duration);
    widget_->StopCapture();
    EXPECT_FALSE(widget_->IsCapturing());
    return Discover(path);
  }

  QTemporaryDir dir_;
  std::string settingsFile_;  // the devices' settings, when set
  EventRecorder events_;
  std::unique_ptr<CaptureWidget> widget_;
  int index_ = -1;
};

TEST_F(CaptureWidgetTest, VirtualCameraTakesTheFirstFreeIndex) {
  // "scene:3,2" gives the name "scene 3/2". Real drivers keep the slots below the virtual camera,
  // and every slot after it stays empty.
  ScopedEnv env(kVirtualCameraVariable, "scene:3,2");
  CaptureWidget widget;
  const int index = VirtualIndex(widget);
  ASSERT_GE(index, 0);
  EXPECT_EQ(widget.DriverName(index), "Virtual camera (scene 3/2)");
  EXPECT_FALSE(widget.DriverVersion(index).empty());
  for (int before = 0; before < index; ++before) EXPECT_FALSE(widget.DriverName(before).empty());
  for (int after = index + 1; after < CaptureControl::kMaxDrivers; ++after) {
    EXPECT_EQ(widget.DriverName(after), "");
    EXPECT_EQ(widget.DriverVersion(after), "");
  }
  // Three kinds of bad index are tried: the first empty slot, one past the range, and a negative
  // one. Each must throw kErrNoDriver and leave no driver chosen.
  for (int bad : {index + 1, CaptureControl::kMaxDrivers, -1}) {
    try {
      widget.SetDriverIndex(bad);
      ADD_FAILURE() << "no error for index " << bad;
    } catch (const CaptureError& error) {
      EXPECT_EQ(error.Number(), kErrNoDriver);
    }
  }
  EXPECT_EQ(widget.DriverIndex(), -1);
  EXPECT_FALSE(widget.HasSourceDialog());
  EXPECT_FALSE(widget.HasOverlay());
}

TEST_F(CaptureWidgetTest, NoVirtualCameraWithoutTheVariable) {
  ScopedEnv env(kVirtualCameraVariable, nullptr);
  CaptureWidget widget;
  EXPECT_EQ(VirtualIndex(widget), -1);
}

TEST_F(CaptureWidgetTest, FramesArePackedBgrOfTheSceneSize) {
  struct Case {
    const char* size;
    int width, height;
  };
  // 321 pixels make rows that GStreamer pads but the frame event must not.
  for (const Case& c :
       {Case{nullptr, 640, 480}, Case{"320x240", 320, 240}, Case{"321x241", 321, 241}}) {
    SCOPED_TRACE(c.width);
    // Each size case starts from an empty record, so the checks below see only the frames of the
    // current widget.
    events_.frames.clear();
    std::vector<std::uint8_t> last;
    events_.onFrame = [&](const FrameHeader& header, bool) {
      ASSERT_NE(header.lpData, nullptr);
      last.assign(header.lpData, header.lpData + header.dwBytesUsed);
    };
    Open("scene", c.size);
    EXPECT_TRUE(widget_->HasSourceDialog());
    EXPECT_TRUE(widget_->HasFormatDialog());
    ASSERT_TRUE(WaitFrames(5));
    for (const auto& frame : events_.frames) {
      EXPECT_EQ(frame.width, c.width);
      EXPECT_EQ(frame.height, c.height);
      // Packed rows with no padding: 321 × 241 × 3 = 232083 bytes.
      EXPECT_EQ(frame.bytes, static_cast<std::uint32_t>(c.width * c.height * 3));
      EXPECT_FALSE(frame.stream);
    }
    // The last row holds the floor, not the padding or the next row's start.
    const std::size_t row = static_cast<std::size_t>(c.width) * 3;
    ASSERT_EQ(last.size(), row * c.height);
    // The byte at offset 2 of the last row's first pixel is that pixel's red value in BGR. If the
    // frame carried GStreamer's row padding, this byte would come from elsewhere.
    EXPECT_LT(last[last.size() - row + 2], 200) << "floor should be brown, red below 200";
    EXPECT_TRUE(events_.HasStatus(kStatusConnected));
    // The hook refers to last, which belongs to this iteration, so the hook must be cleared before
    // the widget is destroyed and before the loop moves on.
    events_.onFrame = nullptr;
    widget_.reset();
  }
}

TEST_F(CaptureWidgetTest, HandlersAreNeverEnteredTwice) {
  // At 25 fps a frame comes every 40 ms, but the hook below takes at least 60 ms and lets queued
  // events run, so a re-entered handler would show up in maxDepth.
  Open("scene:1,1", "320x240", 25);
  int slowFrames = 0;
  events_.onFrame = [&](const FrameHeader&, bool) {
    // Like the program: let pending events run, then work longer than a frame.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(20ms);
    }
    ++slowFrames;
  };
  // A longer timeout, because each frame handler now takes over 60 ms.
  ASSERT_TRUE(WaitFrames(12, 8s));
  widget_->SetCaptureFile(File("nested.avi"));
  widget_->StartCapture();
  ASSERT_TRUE(WaitFrames(8, 5s));
  widget_->StopCapture();
  EXPECT_EQ(events_.maxDepth, 1);
  // Capture frames also arrive through the slow hook, so both kinds of handler were tried for
  // re-entry.
  EXPECT_GT(events_.Count(true), 0);
  EXPECT_TRUE(Discover(File("nested.avi")).readable);
}

// The program compresses every frame for ~30 ms; the file must still get
// every frame at the chosen rate.
TEST_F(CaptureWidgetTest, CaptureIsCompleteAndEvenWithASlowHandler) {
  Open("scene", nullptr, 25);
  // 70 ms per handler is almost two frame intervals at 25 fps.
  events_.onFrame = [](const FrameHeader&, bool) { std::this_thread::sleep_for(70ms); };
  ASSERT_TRUE(WaitFrames(3));
  const std::string path = File("slow.avi");
  const auto started = std::chrono::steady_clock::now();
  widget_->SetCaptureFile(path);
  widget_->StartCapture();
  EXPECT_EQ(widget_->CaptureFile(), path);
  RunFor(3s);
  widget_->StopCapture();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const MediaInfo info = Discover(path);
  ASSERT_TRUE(info.readable) << info.report;
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.frameRate, "25/1");
  EXPECT_NEAR(info.durationS, 3.0, 0.3);
  // started is taken before StartCapture, so the file cannot honestly be longer than the wall
  // time; 0.1 s is allowed as slack.
  EXPECT_LE(info.durationS, seconds + 0.1);
  EXPECT_FALSE(info.hasAudio);
  EXPECT_GT(events_.Count(true), 10);
  // 3 s at 25 fps is 75 frames; at 70 ms or more per handler call, fewer than 43 calls fit.
  EXPECT_LT(events_.Count(true), 40) << "slow handler: frames are dropped, not queued";
  // Gives the status events time to be delivered after StopCapture before they are checked.
  RunFor(100ms);
  EXPECT_TRUE(events_.HasStatus(kStatusCaptureStarted));
  EXPECT_TRUE(events_.HasStatus(kStatusCaptureFinished));
}

TEST_F(CaptureWidgetTest, CaptureStoppedAtOnceIsStillAFile) {
  // At 1 fps no frame may have come yet when the capture stops, and the file must still be
  // readable and carry the chosen rate.
  for (int fps : {25, 1}) {
    SCOPED_TRACE(fps);
    Open("scene", "320x240", fps);
    const std::string path = File(fps == 1 ? "instant1.avi" : "instant25.avi");
    widget_->SetCaptureFile(path);
    widget_->StartCapture();
    widget_->StopCapture();
    EXPECT_FALSE(widget_->IsCapturing());
    const MediaInfo info = Discover(path);
    EXPECT_TRUE(info.readable) << info.report;
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.frameRate, std::to_string(fps) + "/1");
    widget_.reset();
  }
}

TEST_F(CaptureWidgetTest, UnwritableCaptureFileIsRefused) {
  Open("scene", "320x240");
  ASSERT_TRUE(WaitFrames(2));
  // The folder does not exist, and StartCapture must refuse the file right away with
  // kErrCaptureFile.
  widget_->SetCaptureFile(File("missing/folder/x.avi"));
  try {
    widget_->StartCapture();
    ADD_FAILURE() << "StartCapture accepted a file in a missing folder";
  } catch (const CaptureError& error) {
    EXPECT_EQ(error.Number(), kErrCaptureFile);
  }
  EXPECT_FALSE(widget_->IsCapturing());
  ASSERT_TRUE(WaitFrames(5)) << "the preview stopped";
  // The refused capture sent no capture frames.
  EXPECT_EQ(events_.Count(true), 0);
  // The next capture works.
  EXPECT_TRUE(CaptureFor(File("after.avi"), 500ms).readable);
}

// A disk that fills up during a capture: the capture ends, the preview lives.
TEST_F(CaptureWidgetTest, FailingCaptureWriteEndsOnlyTheCapture) {
  Open("scene", "320x240");
  // Every write to /dev/full fails, as on a full disk. The failure comes later, as a
  // kStatusCaptureError status, not as an exception.
  widget_->SetCaptureFile("/dev/full");
  widget_->StartCapture();
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusCaptureError); }, 5s));
  EXPECT_FALSE(widget_->IsCapturing());
  EXPECT_FALSE(events_.HasStatus(kStatusDeviceLost));
  EXPECT_TRUE(widget_->HasSourceDialog());
  // StopCapture after a capture that already ended must do no harm.
  widget_->StopCapture();
  ASSERT_TRUE(WaitFrames(5)) << "the preview stopped";
  // A late kStatusDeviceLost would show the write error being mistaken for a lost camera.
  RunFor(200ms);
  EXPECT_FALSE(events_.HasStatus(kStatusDeviceLost));
  EXPECT_TRUE(CaptureFor(File("next.avi"), 400ms).readable);
}

TEST_F(CaptureWidgetTest, StillIsTheCurrentFrameAsBmp) {
  ScopedEnv env(kVirtualCameraVariable, "scene");
  {
    CaptureWidget unconnected;
    try {
      // A widget that is not connected has no frame to save, so the call throws kErrNoFrame.
      unconnected.SaveFrameDib(File("none.dib"));
      ADD_FAILURE() << "no error without a frame";
    } catch (const CaptureError& error) {
      EXPECT_EQ(error.Number(), kErrNoFrame);
    }
  }
  Open("scene", "321x241");
  std::vector<std::uint8_t> last;
  events_.onFrame = [&](const FrameHeader& header, bool) {
    last.assign(header.lpData, header.lpData + header.dwBytesUsed);
  };
  ASSERT_TRUE(WaitFrames(3));
  const std::string path = File("StillShot.dib");
  widget_->SaveFrameDib(path);  // no events between the last frame and here
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bmp = file.readAll();
  auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bmp.constData() + at); };
  auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bmp.constData() + at); };
  // BMP rows are padded to a multiple of 4 bytes: 321 × 3 = 963 becomes 964.
  const int padded = (321 * 3 + 3) / 4 * 4;
  ASSERT_EQ(bmp.size(), 54 + padded * 241);
  EXPECT_EQ(bmp.left(2), "BM");
  // These are the standard BMP header offsets. The file size is at 2, the pixel data offset 54 is
  // at 10 (14-byte file header plus 40-byte info header), and the info header size is at 14. Width
  // and height are at 18 and 22, where a positive height means the rows are stored bottom-up. The
  // bit count 24 is at 28, and the image size 964 × 241 is at 34.
  EXPECT_EQ(u32(2), static_cast<quint32>(bmp.size()));
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 321u);
  EXPECT_EQ(u32(22), 241u);
  EXPECT_EQ(u16(28), 24);
  EXPECT_EQ(u32(34), static_cast<quint32>(padded * 241));
  // Bottom-up: the file's first row is the frame's last.
  const auto* firstRow = reinterpret_cast<const std::uint8_t*>(bmp.constData() + 54);
  EXPECT_TRUE(std::equal(firstRow, firstRow + 321 * 3, last.end() - 321 * 3));
  // The pad byte at the end of the row must be zero.
  EXPECT_EQ(firstRow[padded - 1], 0);

  try {
    widget_->SaveFrameDib(File("missing/StillShot.dib"));
    ADD_FAILURE() << "no error for a missing folder";
  } catch (const CaptureError& error) {
    EXPECT_EQ(error.Number(), kErrStillFile);
  }
  // A failed save must not create the missing folder.
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("missing")));
}

// With scene:1,1 the visitor walks during every odd second only. Each frame
// is judged by its own capture time, so frames that come late (a loaded
// machine) still fall into their phase; the test waits until both phases
// have given enough of them.
TEST_F(CaptureWidgetTest, SceneMovesOnlyInTheMotionPhases) {
  Open("scene:1,1", "320x240", 10);
  struct Sample {
    std::uint32_t ms;
    int size;
    std::vector<std::uint8_t> pixels;
  };
  std::vector<Sample> calm, motion;
  std::uint32_t lastMs = 0;
  events_.onFrame = [&](const FrameHeader& header, bool) {
    lastMs = header.dwTimeCaptured;
    // Away from the phase changes: a picture may be a frame older than its time.
    const std::uint32_t phase = header.dwTimeCaptured % 2000;
    std::vector<Sample>* phaseSamples = nullptr;
    // A window of 150 ms is kept clear on each side of every phase change; frames that fall there
    // are ignored.
    if (phase >= 150 && phase <= 850) phaseSamples = &calm;
    if (phase >= 1150 && phase <= 1850) phaseSamples = &motion;
    if (!phaseSamples) return;
    std::vector<std::uint8_t> pixels(header.lpData, header.lpData + header.dwBytesUsed);
    // The size after zlib compression measures how much detail the picture holds; a walking
    // visitor adds detail.
    const int size = qCompress(pixels.data(), static_cast<int>(pixels.size()), 9).size();
    phaseSamples->push_back({header.dwTimeCaptured, size, std::move(pixels)});
  };
  // The limit only ends a scene that has stopped.
  ASSERT_TRUE(
      RunUntil([&] { return lastMs > 4200 && calm.size() >= 8 && motion.size() >= 8; }, 240s));
  events_.onFrame = nullptr;
  ASSERT_GE(calm.size(), 8u);
  ASSERT_GE(motion.size(), 8u);
  // Every calm frame is compared with the first calm frame, and all frames have the same size, so
  // the indexes line up.
  const Sample& reference = calm.front();
  auto changed = [&](const Sample& s) {
    int count = 0;
    for (std::size_t i = 0; i < s.pixels.size(); ++i) {
      // Bytes, not pixels, are counted: a byte counts as changed when it differs from the
      // reference by more than 40.
      count += std::abs(s.pixels[i] - reference.pixels[i]) > 40;
    }
    return count;
  };
  for (const Sample& s : calm) {
    EXPECT_EQ(changed(s), 0) << "calm frame at " << s.ms << " ms";
    EXPECT_NEAR(s.size, reference.size, reference.size * 0.01);
  }
  for (const Sample& s : motion) {
    // 320 × 240 / 10 = 7680 changed bytes at least.
    EXPECT_GT(changed(s), 320 * 240 / 10) << "motion frame at " << s.ms << " ms";
    EXPECT_GT(s.size, reference.size * 1.04) << "motion frame at " << s.ms << " ms";
  }
}

// A stream URI that ends is a camera that went away.
TEST_F(CaptureWidgetTest, LostDeviceEndsTheCaptureWithACompleteFile) {
  const std::string clip = File("short.avi");
  // 40 frames at 25 fps last 1.6 s before the stream ends.
  ASSERT_TRUE(capture_test::MakeClip(clip, 40, 320, 240, 25));
  const std::string uri = "file://" + clip;
  Open(uri.c_str(), nullptr, 25);
  EXPECT_EQ(widget_->DriverName(index_), "Virtual camera (stream " + uri + ")");
  const std::string path = File("lost.avi");
  widget_->SetCaptureFile(path);
  widget_->StartCapture();
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusDeviceLost); }, 6s));
  EXPECT_FALSE(widget_->IsCapturing());
  EXPECT_FALSE(widget_->HasSourceDialog());
  // A lost device keeps its index, so it can be connected again.
  EXPECT_EQ(widget_->DriverIndex(), index_);
  widget_->StopCapture();  // what the program does next must be harmless
  const MediaInfo info = Discover(path);
  ASSERT_TRUE(info.readable) << info.report;
  EXPECT_EQ(info.width, 320);
  EXPECT_GT(info.durationS, 0.5);
  const std::size_t frames = events_.frames.size();
  RunFor(300ms);
  // No frames arrive after the loss.
  EXPECT_EQ(events_.frames.size(), frames);
  try {
    widget_->StartCapture();
    ADD_FAILURE() << "capture started without a device";
  } catch (const CaptureError& error) {
    // Without a device the capture pipeline cannot start.
    EXPECT_EQ(error.Number(), kErrCapturePipeline);
  }
}

// A camera that comes back after a while is connected again by itself: the
// first try finds nothing, a later one (after a longer wait) the camera.
TEST_F(CaptureWidgetTest, LostCameraIsConnectedAgainWhenItIsBack) {
  const std::string clip = File("comes-and-goes.avi");
  // 20 frames at 25 fps run out after 0.8 s, and the loss follows.
  ASSERT_TRUE(capture_test::MakeClip(clip, 20, 160, 120, 25));
  const std::string uri = "file://" + clip;
  Open(uri.c_str(), nullptr, 25);
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusDeviceLost); }, 5s));
  EXPECT_TRUE(widget_->IsLost());
  EXPECT_EQ(widget_->DriverIndex(), index_);
  EXPECT_TRUE(HasLightPixels(widget_->grab().toImage())) << "the picture says nothing";
  const std::string away = File("away.avi");
  // With the clip renamed away, the next reconnect try fails and reports kStatusReconnectFailed.
  ASSERT_EQ(std::rename(clip.c_str(), away.c_str()), 0);
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusReconnectFailed); }, 3s));
  EXPECT_FALSE(events_.HasStatus(kStatusDeviceRestored));
  // With the clip back, a later try must find it and report kStatusDeviceRestored.
  ASSERT_EQ(std::rename(away.c_str(), clip.c_str()), 0);
  events_.frames.clear();
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusDeviceRestored); }, 5s));
  EXPECT_FALSE(widget_->IsLost());
  ASSERT_TRUE(WaitFrames(3)) << "frames did not resume";
  EXPECT_TRUE(CaptureFor(File("after-return.avi"), 300ms).readable);
}

// Serves one file over HTTP from its own thread, since connecting blocks
// the test's thread: each client gets the first `part` bytes, then nothing
// while the connection stays open.
class StallingHttpServer {
 public:
  StallingHttpServer(std::string body, std::size_t part) : body_(std::move(body)), part_(part) {
    // Port 0 in the zeroed address lets the kernel choose a free port, and getsockname below reads
    // that port back.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts only after port_ is set, and it alone touches clients_ until the
    // destructor joins it.
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingHttpServer() {
    // Serve checks stop_ at least every 50 ms, so the join returns quickly. Clients are closed
    // only after the join, so their connections stay open and silent for the whole test.
    stop_ = true;
    thread_.join();
    for (const int client : clients_) ::close(client);
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      // The 50 ms poll timeout lets the loop check stop_ again even when no client connects.
      if (::poll(&waiting, 1, 50) != 1) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      char request[2048];
      // The request is read once and its content is ignored.
      [[maybe_unused]] const ssize_t got = ::recv(client, request, sizeof request, 0);
      const std::string reply =
          "HTTP/1.0 200 OK\r\nContent-Type: video/x-msvideo\r\n\r\n" + body_.substr(0, part_);
      [[maybe_unused]] const ssize_t sent =
          ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      clients_.push_back(client);
    }
  }

  std::string body_;
  std::size_t part_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> clients_;
  std::thread thread_;
};

// A source that stops giving frames without an error is a lost camera too,
// not a frozen picture: a network camera that sends half a clip and then
// nothing, with the connection still open.
TEST_F(CaptureWidgetTest, StreamThatStallsCountsAsLost) {
  const std::string clip = File("stall-source.avi");
  ASSERT_TRUE(capture_test::MakeClip(clip, 50, 160, 120, 25));
  std::ifstream in(clip, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Half of a 50-frame clip is enough for the first frames to arrive before the stream stalls.
  StallingHttpServer server(bytes, bytes.size() / 2);
  const std::string uri = "http://127.0.0.1:" + std::to_string(server.Port()) + "/cam.avi";
  Open(uri.c_str(), nullptr, 25);
  ASSERT_TRUE(WaitFrames(2));
  ASSERT_TRUE(RunUntil([&] { return events_.HasStatus(kStatusDeviceLost); }, 10s));
  // The iterator is valid here, because RunUntil above succeeded only once this status was
  // recorded.
  const auto lost = std::find_if(events_.statuses.begin(), events_.statuses.end(),
                                 [](const auto& s) { return s.first == kStatusDeviceLost; });
  EXPECT_NE(lost->second.find("No frames"), std::string::npos) << lost->second;
  EXPECT_TRUE(widget_->IsLost());
  // The widget is destroyed here, while the server still runs; the server's destructor runs at the
  // end of this test, before the fixture's widget_ would otherwise go.
  widget_.reset();
}

TEST_F(CaptureWidgetTest, VideoFileIsPlayedInALoop) {
  const std::string clip = File("loop.avi");
  ASSERT_TRUE(capture_test::MakeClip(clip, 15, 160, 120, 25));  // 0.6 s
  // A plain path, not a URI: the driver name then shows "file" and the file name.
  Open(clip.c_str(), nullptr, 25);
  EXPECT_EQ(widget_->DriverName(index_), "Virtual camera (file loop.avi)");
  // The capture runs across the loop points without a break.
  const MediaInfo info = CaptureFor(File("looped.avi"), 2s);
  EXPECT_FALSE(events_.HasStatus(kStatusDeviceLost));
  // 2 s at 25 fps is 50 frames; more than 35 shows no long break at the loop points.
  ASSERT_GT(events_.frames.size(), 35u);
  EXPECT_EQ(events_.frames.back().width, 160);
  // Capture times keep rising across the loops rather than starting again at each one.
  EXPECT_GT(events_.frames.back().timeMs, 1500u);
  ASSERT_TRUE(info.readable) << info.report;
  EXPECT_NEAR(info.durationS, 2.0, 0.3);
}

// The window may close in the middle of a recording.
TEST_F(CaptureWidgetTest, ClosingDuringACaptureCompletesTheFile) {
  Open("scene", "320x240", 25);
  widget_->SetCaptureFile(File("closed.avi"));
  widget_->StartCapture();
  RunFor(500ms);
  // Destroying the widget in the middle of the capture must still complete the file.
  widget_.reset();
  const MediaInfo info = Discover(File("closed.avi"));
  ASSERT_TRUE(info.readable) << info.report;
  EXPECT_NEAR(info.durationS, 0.5, 0.2);
}

TEST_F(CaptureWidgetTest, MissingOrBrokenSourceDoesNotConnect) {
  // An existing file that is not a video.
  std::ofstream(File("notes.avi")) << "this is not a video";
  for (const std::string& camera : {File("absent.avi"), File("notes.avi")}) {
    SCOPED_TRACE(camera);
    ScopedEnv env(kVirtualCameraVariable, camera.c_str());
    CaptureWidget widget;
    try {
      widget.SetDriverIndex(VirtualIndex(widget));
      ADD_FAILURE() << "connected";
    } catch (const CaptureError& error) {
      // Both the absent file and the broken file must fail to connect with kErrDriverConnect and
      // leave no driver chosen.
      EXPECT_EQ(error.Number(), kErrDriverConnect);
    }
    EXPECT_EQ(widget.DriverIndex(), -1);
    EXPECT_FALSE(widget.HasSourceDialog());
  }
}

TEST_F(CaptureWidgetTest, SoundIsCapturedInTheChosenFormat) {
  // Turns on the virtual sound source, so HasAudio is true.
  ScopedEnv audio(kVirtualAudioVariable, "1");
  Open("scene", "320x240", 25);
  ASSERT_TRUE(widget_->HasAudio());
  widget_->SetCaptureAudio(true);
  widget_->SetAudioFormat({22050, 2});
  const MediaInfo info = CaptureFor(File("sound.avi"), 1500ms);
  ASSERT_TRUE(info.readable) << info.report;
  EXPECT_TRUE(info.hasAudio);
  EXPECT_EQ(info.sampleRate, 22050);
  EXPECT_EQ(info.channels, 2);
  EXPECT_NEAR(info.durationS, 1.5, 0.3);
  EXPECT_EQ(info.width, 320);

  widget_->SetCaptureAudio(false);
  // With audio capture off, the next file has no sound stream.
  EXPECT_FALSE(CaptureFor(File("quiet.avi"), 300ms).hasAudio);
}

TEST_F(CaptureWidgetTest, FormatDialogChangesTheFrameSize) {
  settingsFile_ = File("KelvraDevices.ini");
  Open("scene", nullptr, 25);
  ASSERT_TRUE(WaitFrames(2));
  EXPECT_EQ(events_.frames.back().width, 640);
  bool chosen = false;
  // The single-shot fires inside the modal loop of ShowFormatDialog, which does not return until
  // the dialog is accepted. chosen is set only when the lambda reached the accept.
  QTimer::singleShot(100, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The combo box is found by its object name "sizeCombo".
    auto* sizes = dialog->findChild<QComboBox*>("sizeCombo");
    ASSERT_NE(sizes, nullptr);
    const int index = sizes->findText("320 x 240");
    ASSERT_GE(index, 0);
    sizes->setCurrentIndex(index);
    chosen = true;
    dialog->accept();
  });
  widget_->ShowFormatDialog();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(widget_->Format().size, (FrameSize{320, 240}));
  events_.frames.clear();
  ASSERT_TRUE(WaitFrames(3));
  EXPECT_EQ(events_.frames.back().width, 320);
  EXPECT_EQ(events_.frames.back().height, 240);
  // The choice is kept for the next time this device is connected.
  std::ifstream stored(settingsFile_);
  const std::string text{std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()};
  // The test expects plain "scene" to be stored under the section "Virtual camera (scene 20/5)",
  // with the accepted width.
  EXPECT_NE(text.find("[Virtual camera (scene 20/5)]"), std::string::npos) << text;
  EXPECT_NE(text.find("Width=320"), std::string::npos) << text;
}

// The program connects the camera first and sets the stored rate after it;
// every rate must then give frames at that rate, from the scene as from a
// clip (raw and compressed).
TEST_F(CaptureWidgetTest, EveryRateSetAfterConnectingDeliversFramesAtThatRate) {
  const std::string jpegClip = File("rates-jpeg.avi");
  const std::string rawClip = File("rates-raw.avi");
  ASSERT_TRUE(capture_test::MakeClip(jpegClip, 150, 320, 240, 25));
  ASSERT_TRUE(capture_test::MakeClip(rawClip, 150, 320, 240, 25, false));
  for (const std::string& camera : {std::string("scene"), jpegClip, rawClip}) {
    for (int fps = 1; fps <= 25; ++fps) {
      SCOPED_TRACE(camera + " at " + std::to_string(fps) + " fps");
      widget_.reset();
      events_.frames.clear();
      ScopedEnv env(kVirtualCameraVariable, camera.c_str());
      ScopedEnv envSize(kVirtualCameraSizeVariable, "160x120");
      widget_ = std::make_unique<CaptureWidget>();
      widget_->SetEventSink(&events_);
      // The camera is connected first and the rate is set after it, in the program's order.
      widget_->SetDriverIndex(VirtualIndex(*widget_));
      widget_->SetFrameRate(fps);
      // Cleared again, so the gaps come only from frames sent after the rate was set.
      events_.frames.clear();
      const auto interval = std::chrono::milliseconds(1000 / fps);
      // At 1 fps four frames take 4 s, so the wait is 4 s + 3 s = 7 s.
      ASSERT_TRUE(WaitFrames(4, 4 * interval + 3s)) << "the stream stalled";
      std::vector<std::uint32_t> gaps;
      for (std::size_t i = 1; i < events_.frames.size(); ++i) {
        gaps.push_back(events_.frames[i].timeMs - events_.frames[i - 1].timeMs);
      }
      std::sort(gaps.begin(), gaps.end());
      // The median gap ignores single late frames. With three gaps the median is the middle one,
      // gaps[1].
      const double gap = gaps[gaps.size() / 2];
      // The tolerance is 15 % plus 2 ms: at 7 fps the expected gap is 142.9 ms, allowed within
      // ±23.4 ms.
      EXPECT_NEAR(gap, 1000.0 / fps, 1000.0 / fps * 0.15 + 2);
    }
  }
}

// A running AVI keeps its size and rate; changes wait for its end.
TEST_F(CaptureWidgetTest, FormatAndRateChangesWaitForTheCaptureEnd) {
  Open("scene", "320x240", 25);
  widget_->SetCaptureFile(File("steady.avi"));
  widget_->StartCapture();
  RunFor(300ms);
  widget_->SetFrameRate(10);
  // Asked for during the capture, both changes must wait until it ends.
  widget_->SetFormat({0, {160, 120}});
  events_.frames.clear();
  ASSERT_TRUE(WaitFrames(5));
  // Frames stay 320 wide while the capture runs.
  EXPECT_EQ(events_.frames.back().width, 320);
  widget_->StopCapture();
  const MediaInfo steady = Discover(File("steady.avi"));
  EXPECT_EQ(steady.frameRate, "25/1");
  EXPECT_EQ(steady.width, 320);

  events_.frames.clear();
  ASSERT_TRUE(WaitFrames(3));
  // After StopCapture the waiting 160x120 format takes effect, and the next file gets the waiting
  // rate of 10/1.
  EXPECT_EQ(events_.frames.back().width, 160);
  const MediaInfo changed = CaptureFor(File("changed.avi"), 1s);
  EXPECT_EQ(changed.frameRate, "10/1");
  EXPECT_EQ(changed.width, 160);
  EXPECT_NEAR(changed.durationS, 1.0, 0.25);
}

TEST_F(CaptureWidgetTest, SourceAndCompressionSettingsReachTheDevice) {
  Open("scene", "320x240", 25);
  const auto controls = widget_->SourceControls();
  // Three source controls are expected, Brightness first.
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0].name, "Brightness");
  double mean = 0;
  events_.onFrame = [&](const FrameHeader& header, bool) {
    double sum = 0;
    // Mean byte value over the whole BGR frame.
    for (std::uint32_t i = 0; i < header.dwBytesUsed; ++i) sum += header.lpData[i];
    mean = sum / header.dwBytesUsed;
  };
  ASSERT_TRUE(WaitFrames(2));
  const double before = mean;
  widget_->SetSourceControl(controls[0].id, 80);
  ASSERT_TRUE(WaitFrames(3));
  // Brightness 80 must raise the mean by more than 40.
  EXPECT_GT(mean, before + 40);
  EXPECT_EQ(widget_->SourceControls()[0].value, 80);

  widget_->SetJpegQuality(95);
  CaptureFor(File("fine.avi"), 600ms);
  widget_->SetJpegQuality(10);
  CaptureFor(File("coarse.avi"), 600ms);
  // At quality 10 the file must be less than half the size it has at 95.
  EXPECT_LT(QFileInfo(dir_.filePath("coarse.avi")).size() * 2,
            QFileInfo(dir_.filePath("fine.avi")).size());
}

// The picture keeps the camera's shape whatever the window's: black bars
// at the sides of a wide control, above and below in a tall one.
TEST_F(CaptureWidgetTest, PictureKeepsItsShapeBetweenBlackBars) {
  Open("scene", "320x240", 25);
  widget_->show();
  ASSERT_TRUE(WaitFrames(3));
  struct Case {
    int width, height;
    QPoint bar, picture;
  };
  // 4:3 in 400x150 is 200x150 from x 100; in 200x400 it is 200x150 from y 125.
  for (const Case& c : {Case{400, 150, {50, 75}, {200, 140}}, Case{200, 400, {100, 60}, {100, 265}},
                        Case{320, 240, {}, {5, 235}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    widget_->resize(c.width, c.height);
    // New frames after the resize, so the grab shows the new layout.
    ASSERT_TRUE(WaitFrames(2));
    const QImage shot = widget_->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(c.width, c.height));
    if (!c.bar.isNull()) {
      EXPECT_EQ(shot.pixelColor(c.bar), QColor(Qt::black));
    }
    EXPECT_NE(shot.pixelColor(c.picture), QColor(Qt::black)) << "no picture where it belongs";
  }
}

// Without a display nobody sees the picture: frames are not painted, yet
// the picture is there whenever it is asked for.
TEST_F(CaptureWidgetTest, HeadlessFramesAreNotPaintedButKept) {
  Open("scene", "320x240", 25);
  widget_->show();
  ASSERT_TRUE(WaitFrames(2));
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // Counts paint events without stopping them; returning false passes each event on.
      paints += event->type() == QEvent::Paint;
      return false;
    }
  } counter;
  widget_->installEventFilter(&counter);
  ASSERT_TRUE(WaitFrames(10));
  // Frames came, yet the widget received no paint event.
  EXPECT_EQ(counter.paints, 0);
  const QImage shot = widget_->grab().toImage();
  // grab renders on demand and must still show the latest picture, not black.
  EXPECT_NE(shot.pixelColor(shot.width() / 2, shot.height() - 5), QColor(Qt::black));
  widget_->removeEventFilter(&counter);
}

TEST_F(CaptureWidgetTest, WithoutACameraThePictureAreaSaysSo) {
  ScopedEnv env(kVirtualCameraVariable, nullptr);
  CaptureWidget widget;
  widget.resize(320, 240);
  for (int index = 0; index < CaptureControl::kMaxDrivers; ++index) {
    // A real camera fills the picture area, so the test would have nothing to check.
    if (!widget.DriverName(index).empty()) GTEST_SKIP() << "a camera is attached";
  }
  EXPECT_TRUE(HasLightPixels(widget.grab().toImage()));
}

// What the operator chose in the dialogs comes back when the same device is
// connected again, in a later run; another device starts from its own.
TEST_F(CaptureWidgetTest, DialogSettingsComeBackForTheSameDevice) {
  settingsFile_ = File("KelvraDevices.ini");
  Open("scene", "320x240", 25);
  const std::uint32_t brightness = widget_->SourceControls()[0].id;
  widget_->SetSourceControl(brightness, 80);
  // These choices are stored under the device's name in the settings file, and the widget is
  // destroyed before being opened again.
  widget_->SetFormat({0, {160, 120}});
  widget_->SetJpegQuality(30);
  widget_->SetAudioFormat({22050, 2});
  widget_.reset();

  Open("scene", "320x240", 25);
  EXPECT_EQ(widget_->SourceControls()[0].value, 80);
  // The stored 160x120 wins over the 320x240 that the size variable gives.
  EXPECT_EQ(widget_->Format().size, (FrameSize{160, 120}));
  EXPECT_EQ(widget_->JpegQuality(), 30);
  EXPECT_EQ(widget_->GetAudioFormat(), (AudioFormat{22050, 2}));
  events_.frames.clear();
  ASSERT_TRUE(WaitFrames(2));
  EXPECT_EQ(events_.frames.back().width, 160);
  widget_.reset();

  Open("scene:3,2", "320x240", 25);  // another device
  // Another device name starts from its defaults, not from the first device's settings.
  EXPECT_EQ(widget_->SourceControls()[0].value, widget_->SourceControls()[0].defaultValue);
  EXPECT_EQ(widget_->Format().size, (FrameSize{320, 240}));
}

TEST_F(CaptureWidgetTest, OptionsAndDisplayModesAreAccepted) {
  Open("scene", "160x120", 25);
  const int options[] = {0, 0, 0, 1, 1, 0, 0, 0, 100};
  // Options 1 to 9 take the listed values, and each must read back exactly.
  for (int n = 1; n <= 9; ++n) widget_->SetOption(n, options[n - 1]);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(widget_->Option(n), options[n - 1]);
  widget_->SetOption(10, 5);
  // Number 10 is not an option: setting it is ignored, and reading it gives no value.
  EXPECT_FALSE(widget_->Option(10).has_value());
  widget_->SetPreview(false);
  widget_->SetOverlay(true);
  widget_->show();
  // Frames keep arriving while the preview is off.
  ASSERT_TRUE(WaitFrames(3)) << "frames go on while the preview is hidden";
  widget_->SetPreview(true);
  const QImage shot = widget_->grab().toImage();
  // Turning the preview back on must show the picture near the bottom middle.
  EXPECT_NE(shot.pixelColor(shot.width() / 2, shot.height() - 5), QColor(Qt::black));
}

}  // namespace
}  // namespace platform::capture
