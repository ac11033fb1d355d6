/*
 * Runs a test body without root's powers. When the process is not root, the body runs in place.
 * Otherwise it runs in a forked child that hands the scratch folder to nobody and drops its groups
 * and ids. The child reports pass or fail by exit status, which the parent turns into a test
 * failure.
 */
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace testsupport {

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

bool HandOver(const std::filesystem::path& folder) {
  // lchown changes links themselves, not their targets.
  if (::lchown(folder.c_str(), kNobody, kNoGroup) != 0) return false;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (::lchown(it->path().c_str(), kNobody, kNoGroup) != 0) return false;
  }
  return !ec;
}

}  // namespace

bool RunUnprivileged(const std::filesystem::path& folder, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return !::testing::Test::HasFailure();
  }
  // Flushing before the fork keeps buffered output from being written by both processes.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return false;
  }
  if (child == 0) {
    // Groups and the group id change before the user id, since nobody may not change them
    // afterwards; the last check makes sure root was really left.
    if (!HandOver(folder) || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::geteuid() == 0) {
      std::fprintf(stderr, "cannot run as nobody\n");
      std::fflush(nullptr);
      ::_exit(2);
    }
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  // Waits until the child is reaped; exit code 2 means the switch failed, 1 a failed expectation.
  while (::waitpid(child, &status, 0) < 0) {
  }
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!passed) ADD_FAILURE() << "the case failed as nobody (status " << status << ")";
  return passed;
}

}  // namespace testsupport
