#include "platform/system/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace platform::system {

namespace {

// A too-large error carries its limit in its value, -1 - limit, so that
// its message can name it; a limit that does not fit is kTooLarge itself.
constexpr std::uint64_t kLargestNamedLimit = INT_MAX - 1;

class FileReadCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file reader"; }

  std::string message(int value) const override {
    if (value == static_cast<int>(FileReadErrc::kNotRegularFile)) return "not a regular file";
    if (value < 0) return "larger than " + std::to_string(-(value + 1)) + " bytes";
    return "too large";
  }

  std::error_condition default_error_condition(int value) const noexcept override {
    if (value == static_cast<int>(FileReadErrc::kNotRegularFile)) return {value, *this};
    return {static_cast<int>(FileReadErrc::kTooLarge), *this};
  }
};

std::error_code LastError() { return {errno, std::system_category()}; }

std::error_code TooLargeError(std::uint64_t maxBytes) {
  if (maxBytes > kLargestNamedLimit)
    return {static_cast<int>(FileReadErrc::kTooLarge), FileReadCategory()};
  return {-1 - static_cast<int>(maxBytes), FileReadCategory()};
}

// A single read, again after a signal.
ssize_t ReadSome(int fd, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

const std::error_category& FileReadCategory() {
  static const FileReadCategoryImpl kCategory;
  return kCategory;
}

// NOLINTNEXTLINE(readability-identifier-naming): the standard library's name.
std::error_condition make_error_condition(FileReadErrc errc) {
  return {static_cast<int>(errc), FileReadCategory()};
}

std::error_code NotRegularFileError() {
  return {static_cast<int>(FileReadErrc::kNotRegularFile), FileReadCategory()};
}

std::error_code FileReader::Open(const std::filesystem::path& file, std::uint64_t maxBytes) {
  fd_ = UniqueFd();
  size_ = read_ = 0;
  maxBytes_ = maxBytes;
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.IsOpen()) {
    // What a socket, or a device without its driver, answers.
    if (errno == ENXIO || errno == ENODEV) return NotRegularFileError();
    return LastError();
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return LastError();
  if (!S_ISREG(info.st_mode)) return NotRegularFileError();
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) return TooLargeError(maxBytes);
  // Reads of a regular file as they always are.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  fd_ = std::move(fd);
  size_ = size;
  return {};
}

std::error_code FileReader::Read(char* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (!fd_.IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  while (got < count) {
    const std::uint64_t room = maxBytes_ - read_;
    if (room == 0) {
      // At the limit: one byte more means the file is over it.
      char probe = 0;
      const ssize_t n = ReadSome(fd_.Get(), &probe, 1);
      if (n < 0) return LastError();
      return n == 0 ? std::error_code() : TooLargeError(maxBytes_);
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - got, room));
    const ssize_t n = ReadSome(fd_.Get(), buffer + got, want);
    if (n < 0) return LastError();
    if (n == 0) return {};
    got += static_cast<std::size_t>(n);
    read_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::error_code FileReader::ReadRest(std::string& bytes) {
  constexpr std::uint64_t kLeastBlock = 65536;
  for (;;) {
    // What the size promises in one go, and a byte more to see the end.
    const std::uint64_t promised = size_ > read_ ? size_ - read_ : 0;
    const auto block = static_cast<std::size_t>(std::max(promised, kLeastBlock - 1) + 1);
    const std::size_t at = bytes.size();
    bytes.resize(at + block);
    std::size_t got = 0;
    const std::error_code error = Read(bytes.data() + at, block, got);
    bytes.resize(at + got);
    if (error) return error;
    if (got < block) return {};
  }
}

std::error_code ReadFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                         std::string& contents) {
  contents.clear();
  FileReader reader;
  std::error_code error = reader.Open(file, maxBytes);
  if (!error) error = reader.ReadRest(contents);
  if (error) contents.clear();
  return error;
}

}  // namespace platform::system
