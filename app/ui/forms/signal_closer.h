// Turns SIGTERM and SIGINT into a normal close of a window, so a watch
// started by a service manager ends through its usual unload.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

#include "platform/system/unique_fd.h"

class QWidget;

namespace orvantix {

class SignalCloser final : public QObject {
  Q_OBJECT

 public:
  explicit SignalCloser(QWidget& window);
  ~SignalCloser() override;

 private:
  void OnSignal();

  QWidget& window_;
  platform::system::UniqueFd writeEnd_;  // the signal handler's side
  platform::system::UniqueFd readEnd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
};

}  // namespace orvantix
