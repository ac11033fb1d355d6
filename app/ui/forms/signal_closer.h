// Turns SIGTERM, SIGINT and SIGHUP into a normal close of a window, so a
// watch started by a service manager or from a terminal ends through its
// usual unload. Open message boxes and modal dialogs are closed first:
// their own event loops would otherwise hold the close back.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>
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

  // A signal came. Before the window is shown, its owner closes it.
  bool Requested() const { return requested_; }

 private:
  void OnSignal();
  static void CloseModalWindows();

  QWidget& window_;
  platform::system::UniqueFd writeEnd_;  // the signal handler's side
  platform::system::UniqueFd readEnd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::array<struct sigaction, 3> previous_{};
  bool requested_ = false;
};

}  // namespace orvantix
