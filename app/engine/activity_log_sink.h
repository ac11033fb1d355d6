// What the engine needs of the activity log: a log that exists, and rows.
// Neither ever fails outward; a log that cannot be written stays as it was.
#pragma once

#include <string>

namespace orvantix {

class ActivityLogSink {
 public:
  virtual ~ActivityLogSink() = default;
  // Starts the log from its template when there is none yet.
  virtual void CreateFromTemplateIfMissing() = 0;
  // A recording row, or a message row when filePath is blank. Returns why
  // the row could not be written, empty when it was.
  virtual std::string AddLogEntry(const std::string& first, const std::string& second,
                                  const std::string& filePath, const std::string& camera,
                                  float threshold) = 0;
};

}  // namespace orvantix
