// The bus through which a process asks the host not to sleep: systemd-logind's
// inhibitor locks. A lock holds while its descriptor is open.
#pragma once

#include <functional>
#include <string>

#include "platform/system/unique_fd.h"

namespace platform::power {

class InhibitorBus {
 public:
  virtual ~InhibitorBus() = default;
  // False without a system bus: nothing can be asked then.
  virtual bool Available() const = 0;
  // Asks for a lock; done receives its descriptor, or a closed one when the
  // request fails. done runs later, on the UI thread, and never after the
  // bus has ended.
  virtual void Inhibit(const std::string& what, const std::string& who, const std::string& why,
                       const std::string& mode, std::function<void(system::UniqueFd)> done) = 0;
};

}  // namespace platform::power
