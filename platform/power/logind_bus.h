// Inhibitor locks from systemd-logind over the system bus (QtDBus).
#pragma once

#include <memory>

#include "platform/power/inhibitor_bus.h"

class QObject;

namespace platform::power {

class LogindBus : public InhibitorBus {
 public:
  LogindBus();
  ~LogindBus() override;
  LogindBus(const LogindBus&) = delete;
  LogindBus& operator=(const LogindBus&) = delete;

  bool Available() const override { return available_; }
  // The request does not wait: the answer arrives on the event loop.
  void Inhibit(const std::string& what, const std::string& who, const std::string& why,
               const std::string& mode, std::function<void(system::UniqueFd)> done) override;

 private:
  bool available_;
  // Parent of the pending requests, so they end with the bus.
  std::unique_ptr<QObject> requests_;
};

}  // namespace platform::power
