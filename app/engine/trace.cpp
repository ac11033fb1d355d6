#include "app/engine/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/engine/text_format.h"
#include "platform/system/file_reader.h"
#include "platform/system/folders.h"
#include "platform/system/unique_fd.h"

namespace orvantix {

namespace {

std::string OpenErrorText(int error) {
  // O_NOFOLLOW's answer for a link in the file's place.
  if (error == ELOOP) return "a symbolic link";
  // A folder, a FIFO without a reader, a socket, a device without its driver.
  if (error == EISDIR || error == ENXIO || error == ENODEV)
    return platform::system::NotRegularFileError().message();
  return std::strerror(error);
}

// Why an opened trace file is not appended to; empty when it is fine.
std::string Refusal(const struct stat& info, uid_t owner) {
  if (!S_ISREG(info.st_mode)) return platform::system::NotRegularFileError().message();
  if (info.st_uid != owner) return "owned by another user";
  if (info.st_nlink > 1) return "a file with other names (a hard link)";
  return {};
}

}  // namespace

bool Tracer::Open(const std::string& path) { return Open(path, ::geteuid()); }

bool Tracer::Open(const std::string& path, uid_t owner) {
  file_.reset();
  openError_.clear();
  // The trace's folder is usually writable by everybody: a link planted
  // there is never followed, and only a file of the user's own is
  // appended to. Without O_NONBLOCK a FIFO put there would hold start-up
  // until some reader appeared.
  platform::system::UniqueFd fd(
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (!fd.IsOpen()) {
    openError_ = OpenErrorText(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    openError_ = std::strerror(errno);
    return false;
  }
  openError_ = Refusal(info, owner);
  if (!openError_.empty()) return false;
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
