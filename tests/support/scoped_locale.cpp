#include "tests/support/scoped_locale.h"

#include <clocale>

namespace testsupport {

// The old name is copied at once: the C library may overwrite its buffer
// with the next call.
ScopedLocale::ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
  applied_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() {
  if (applied_) std::setlocale(LC_ALL, old_.c_str());
}

}  // namespace testsupport
