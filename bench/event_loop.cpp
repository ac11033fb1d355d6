#include "bench/event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace orvanta::bench {

void RunFor(std::chrono::milliseconds duration) {
  const QDeadlineTimer deadline(duration.count());
  QTimer wake;  // lets the loop see the deadline when nothing else happens
  wake.start(5);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace orvanta::bench
