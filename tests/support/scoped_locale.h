// Sets the C library's locale, every category, for one test and puts the
// old one back afterwards.
#pragma once

#include <string>

namespace testsupport {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // False when the locale is not installed; then nothing was changed.
  bool Applied() const { return applied_; }

 private:
  std::string old_;
  bool applied_ = false;
};

}  // namespace testsupport
