#include "app/ui/forms/signal_closer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace orvantix {

namespace {
// Only an async-signal-safe write may happen in the handler; the descriptor
// is process-wide by nature of signals.
volatile std::sig_atomic_t gSignalFd = -1;

// A closed terminal or SSH session (SIGHUP) ends the watch as SIGTERM does,
// so the running recording is finished and logged.
constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

void OnTerminate(int) {
  const char byte = 1;
  if (gSignalFd >= 0) [[maybe_unused]]
    auto n = ::write(gSignalFd, &byte, 1);
}
}  // namespace

SignalCloser::SignalCloser(QWidget& window) : window_(window) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  writeEnd_ = platform::system::UniqueFd(fds[0]);
  readEnd_ = platform::system::UniqueFd(fds[1]);
  gSignalFd = writeEnd_.Get();
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalCloser::OnSignal);
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

SignalCloser::~SignalCloser() {
  if (!writeEnd_.IsOpen()) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  gSignalFd = -1;
  // The notifier goes before its descriptor; both ends close after this body.
  notifier_.reset();
}

void SignalCloser::CloseModalWindows() {
  // Innermost first; a box that refuses to close must not loop forever.
  for (int guard = 0; guard < 32; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);
    else if (!modal->close())
      modal->hide();
  }
}

void SignalCloser::OnSignal() {
  char byte = 0;
  [[maybe_unused]] auto n = ::read(readEnd_.Get(), &byte, 1);
  requested_ = true;
  CloseModalWindows();
  // Queued, so that the closed dialogs' loops have ended when the window
  // unloads; a window not shown yet is closed by its owner (Requested).
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (window_.isVisible()) window_.close();
      },
      Qt::QueuedConnection);
}

}  // namespace orvantix
