#include "app/engine/trace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/engine/text_format.h"
#include "platform/system/folders.h"
#include "platform/system/unique_fd.h"

namespace orvantix {

bool Tracer::Open(const std::string& path) {
  file_.reset();
  openError_.clear();
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    openError_ = "not a regular file";
    return false;
  }
  // Without O_NONBLOCK a FIFO put there meanwhile would hold start-up until
  // some reader appeared; a device or FIFO is no trace file anyway.
  platform::system::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) {
    openError_ = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    openError_ = "not a regular file";
    return false;
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  file_.reset(::fdopen(fd.Get(), "ab"));
  if (!file_) {
    openError_ = std::strerror(errno);
    return false;
  }
  fd.Release();
  return true;
}

void Tracer::Close() { file_.reset(); }

void Tracer::Trace(const std::string& context, const std::string& step) {
  if (!file_) return;
  const std::string line = DateTimeText(clock_.WallNow()) + " - " + context + " - " + step + "\r\n";
  std::fwrite(line.data(), 1, line.size(), file_.get());
  // A crash must not swallow the last lines: they are what the trace is for.
  std::fflush(file_.get());
}

std::string TraceFilePath() { return platform::system::TempFolder() + "KelvraDebug.dat"; }

}  // namespace orvantix
