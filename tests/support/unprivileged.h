// Permission cases mean nothing to root, and CI runs as root. This runs a
// case as an unprivileged user: in this process when it already is one,
// else in a child process as "nobody", after handing `folder` (the case's
// scratch folder, with all it holds) to that user.
#pragma once

#include <filesystem>
#include <functional>

namespace testsupport {

// The body's expectations count as the calling test's; false when the body
// failed in the child, or the user could not be taken.
bool RunUnprivileged(const std::filesystem::path& folder, const std::function<void()>& body);

}  // namespace testsupport
