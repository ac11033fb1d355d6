// The HTML activity log: rows go in above every marker line of a copy of
// the shipped template.
#pragma once

#include <filesystem>
#include <string>

#include "app/engine/activity_log_sink.h"
#include "app/engine/data_folder.h"

namespace orvantix {

class ActivityLog final : public ActivityLogSink {
 public:
  static constexpr const char* kLogName = "kelvralog.html";
  static constexpr const char* kTemplateName = kLogTemplateName;
  static constexpr const char* kMarker = "<!--DATA-->";

  // The log and its template live in `folder`; empty = the current folder.
  explicit ActivityLog(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

  std::filesystem::path LogPath() const { return folder_ / kLogName; }
  std::filesystem::path TemplatePath() const { return folder_ / kTemplateName; }

  // Copies the template to the log when no log exists; errors are ignored.
  void CreateFromTemplateIfMissing() override;
  // A recording row, or a message row when filePath is blank. Never fails
  // outward: a missing or unreadable log (also one that is not a regular
  // file, or is over 64 MiB) leaves everything as it was, and the reason
  // comes back (empty when the row was written).
  std::string AddLogEntry(const std::string& first, const std::string& second,
                          const std::string& filePath, const std::string& camera,
                          float threshold) override;
  // Back to the template's content; a missing template leaves no log, one
  // that cannot be read leaves the log as it is.
  void Clear();

 private:
  std::filesystem::path folder_;
};

}  // namespace orvantix
