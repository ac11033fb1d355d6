/*
 * Reads and writes whole files in binary mode so line ends pass unchanged; WriteText makes missing
 * parent folders first.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace testsupport
