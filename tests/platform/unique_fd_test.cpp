/*
 * Checks UniqueFd, which owns at most one file descriptor. It reads -1 when empty and closes its
 * descriptor on destruction or on Close. Close returns an error_code and leaves it empty even when
 * the close fails. A move transfers ownership, and Release hands the number back without closing
 * it.
 */
#include "platform/system/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::system {
namespace {

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// F_GETFD fails with -1 on a number that is not open.
bool IsOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFdTest, ClosesWhatItOwnsExactlyOnce) {
  UniqueFd empty;
  EXPECT_EQ(empty.Get(), -1);
  EXPECT_FALSE(empty.IsOpen());
  // Closing an empty UniqueFd is no error.
  EXPECT_FALSE(empty.Close());

  int raw = -1;
  {
    const UniqueFd scoped(OpenNull());
    raw = scoped.Get();
    ASSERT_TRUE(scoped.IsOpen());
  }
  EXPECT_FALSE(IsOpenDescriptor(raw)) << "closed at the end of its scope";

  UniqueFd fd(OpenNull());
  raw = fd.Get();
  EXPECT_FALSE(fd.Close());
  EXPECT_FALSE(fd.IsOpen());
  EXPECT_FALSE(IsOpenDescriptor(raw));
  // The number is free again and may be handed out to someone else at once.
  const int other = OpenNull();
  // The second Close must not touch the number again; other has most likely been given that same
  // number.
  EXPECT_FALSE(fd.Close());
  EXPECT_TRUE(IsOpenDescriptor(other));
  ::close(other);
}

TEST(UniqueFdTest, CloseReportsTheFailure) {
  UniqueFd fd(OpenNull());
  ::close(fd.Get());
  // The descriptor was closed behind its back, so Close reports EBADF.
  EXPECT_EQ(fd.Close(), std::error_code(EBADF, std::system_category()));
  EXPECT_FALSE(fd.IsOpen());
}

TEST(UniqueFdTest, OwnershipMovesAndCanBeGivenUp) {
  UniqueFd first(OpenNull());
  const int firstFd = first.Get();
  UniqueFd moved(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(moved.Get(), firstFd);

  UniqueFd target(OpenNull());
  const int targetFd = target.Get();
  target = std::move(moved);
  EXPECT_FALSE(IsOpenDescriptor(targetFd)) << "the descriptor it held is closed";
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ(target.Get(), firstFd);

  UniqueFd& same = target;
  // Move-assigning to itself must neither close nor drop the descriptor.
  target = std::move(same);
  EXPECT_EQ(target.Get(), firstFd);
  EXPECT_TRUE(IsOpenDescriptor(firstFd));

  const int released = target.Release();
  EXPECT_EQ(released, firstFd);
  EXPECT_FALSE(target.IsOpen());
  { const UniqueFd gone(std::move(target)); }
  EXPECT_TRUE(IsOpenDescriptor(released)) << "the caller owns it now";
  ::close(released);
}

}  // namespace
}  // namespace platform::system
