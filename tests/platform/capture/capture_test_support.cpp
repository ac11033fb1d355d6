/*
 * Implements the capture tests' helpers. ScopedEnv saves one environment variable and restores it
 * when it goes out of scope. EventRecorder appends every frame and status event, runs the onFrame
 * hook inside the frame handlers and tracks how deeply the handlers nest. RunUntil and RunFor
 * drive the Qt event loop against a deadline, and the widget tests rely on them to let pipeline
 * events arrive. Discover and MakeClip run GStreamer's command-line tools through QProcess and
 * parse or check their results.
 */
#include "capture_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace capture_test {

// The old value is kept before it is overwritten. An empty old_ means the variable was unset
// before, so the destructor unsets it again; two overrides of the same name undo correctly only
// when destroyed in reverse order.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

// A handler entered again while another still runs, for example through processEvents inside
// onFrame, raises maxDepth to 2; a handler that is never re-entered leaves it at 1.
void EventRecorder::Enter() {
  ++depth;
  maxDepth = std::max(maxDepth, depth);
}

void EventRecorder::FrameCallback(const FrameHeader& header) {
  Enter();
  // The record is pushed before the hook runs, so inside onFrame the current frame is already
  // counted in frames and Count.
  frames.push_back({false, header.dwBytesUsed, header.dwTimeCaptured, header.width, header.height});
  if (onFrame) onFrame(header, false);
  --depth;
}

void EventRecorder::StreamCallback(const FrameHeader& header) {
  Enter();
  frames.push_back({true, header.dwBytesUsed, header.dwTimeCaptured, header.width, header.height});
  if (onFrame) onFrame(header, true);
  --depth;
}

void EventRecorder::StatusCallback(int code, const std::string& text) {
  Enter();
  statuses.emplace_back(code, text);
  --depth;
}

// false counts preview frames from FrameCallback, and true counts capture frames from
// StreamCallback.
int EventRecorder::Count(bool stream) const {
  return static_cast<int>(std::count_if(
      frames.begin(), frames.end(), [stream](const FrameRecord& f) { return f.stream == stream; }));
}

bool EventRecorder::HasStatus(int code) const {
  return std::any_of(statuses.begin(), statuses.end(),
                     [code](const auto& status) { return status.first == code; });
}

// done() is checked before the deadline, so a condition that becomes true just as time runs out
// still gives true.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout.count());
  QTimer wake;  // keeps the blocking wait below short
  // Without this timer, WaitForMoreEvents could block for as long as no event arrives and miss the
  // deadline; the timer wakes the loop every 5 ms.
  wake.start(5);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void RunFor(std::chrono::milliseconds duration) {
  // The condition is never met, so the loop runs for the whole duration, and the false result is
  // dropped.
  RunUntil([] { return false; }, duration);
}

MediaInfo Discover(const std::string& path) {
  MediaInfo info;
  QProcess process;
  process.start("gst-discoverer-1.0", {"-v", QString::fromStdString(path)});
  // A tool that hangs for more than 20 s gives an info with readable false and an empty report.
  if (!process.waitForFinished(20000)) return info;
  const QString report = QString::fromUtf8(process.readAllStandardOutput());
  info.report = report.toStdString();
  // Returns the first group of the first match; MultilineOption makes ^ match at each line start.
  // With no match the result is an empty string, which toInt turns into 0.
  auto capture = [&](const char* pattern) -> QString {
    const auto match =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).match(report);
    return match.hasMatch() ? match.captured(1) : QString();
  };
  // Hours, minutes and seconds with a fraction: 0:00:02.040000000 gives 2.04 s.
  const auto duration = QRegularExpression(R"(Duration: (\d+):(\d+):([\d.]+))").match(report);
  if (duration.hasMatch()) {
    info.durationS = duration.captured(1).toDouble() * 3600 + duration.captured(2).toDouble() * 60 +
                     duration.captured(3).toDouble();
  }
  info.width = capture(R"(^\s*Width: (\d+))").toInt();
  info.height = capture(R"(^\s*Height: (\d+))").toInt();
  info.frameRate = capture(R"(^\s*Frame rate: (\S+))").toStdString();
  info.hasAudio = report.contains(
      QRegularExpression(R"(^\s*audio #\d+:)", QRegularExpression::MultilineOption));
  info.sampleRate = capture(R"(^\s*Sample rate: (\d+))").toInt();
  info.channels = capture(R"(^\s*Channels: (\d+))").toInt();
  // An audio-only file, a file of zero duration, or a report that mentions an error all count as
  // unreadable.
  info.readable = process.exitCode() == 0 && !report.contains("error was encountered") &&
                  info.width > 0 && info.durationS > 0;
  return info;
}

// Each clip lasts frames / fps seconds, so 15 frames at 25 fps make 0.6 s.
bool MakeClip(const std::string& path, int frames, int width, int height, int fps, bool jpeg) {
  QProcess process;
  const QString caps = QString("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
                           .arg(width)
                           .arg(height)
                           .arg(fps);
  QStringList arguments{
      "-q", "videotestsrc", QString("num-buffers=%1").arg(frames), "pattern=ball", "!", caps, "!"};
  if (jpeg)
    arguments << "jpegenc"
              << "!";
  arguments << "avimux"
            << "!"
            << "filesink" << QString("location=%1").arg(QString::fromStdString(path));
  process.start("gst-launch-1.0", arguments);
  // True only when gst-launch finishes within 30 s and exits with 0.
  return process.waitForFinished(30000) && process.exitCode() == 0;
}

int VirtualIndex(platform::capture::CaptureControl& control) {
  for (int index = 0; index < platform::capture::CaptureControl::kMaxDrivers; ++index) {
    // The first slot whose name begins with "Virtual camera" wins; slots up to kMaxDrivers are
    // searched.
    if (control.DriverName(index).starts_with("Virtual camera")) return index;
  }
  return -1;
}

}  // namespace capture_test
