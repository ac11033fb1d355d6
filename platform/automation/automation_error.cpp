#include "platform/automation/automation_error.h"

#include <utility>

namespace platform::automation {

AutomationError::AutomationError(std::int32_t number, std::string source,
                                 const std::string& description)
    : std::runtime_error(description), number_(number), source_(std::move(source)) {}

// Out of line: one type identity for every library that catches it.
AutomationError::~AutomationError() = default;

}  // namespace platform::automation
