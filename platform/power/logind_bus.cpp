/*
 * Asks systemd-logind for an inhibitor lock with an asynchronous Inhibit call on the system bus
 * and hands the returned descriptor to the caller's callback. Each pending call is watched by a
 * QDBusPendingCallWatcher whose parent is requests_, so destroying the bus also destroys any
 * unanswered watchers and their callbacks.
 */
#include "platform/power/logind_bus.h"

#include <fcntl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace platform::power {

// The connection is checked only here, once; a system bus that drops later is not noticed by
// Available.
LogindBus::LogindBus()
    : available_(QDBusConnection::systemBus().isConnected()),
      requests_(std::make_unique<QObject>()) {}

LogindBus::~LogindBus() = default;

void LogindBus::Inhibit(const std::string& what, const std::string& who, const std::string& why,
                        const std::string& mode, std::function<void(system::UniqueFd)> done) {
  if (!available_) {
    done(system::UniqueFd());
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "Inhibit");
  call << QString::fromStdString(what) << QString::fromStdString(who) << QString::fromStdString(why)
       << QString::fromStdString(mode);
  auto* watcher =
      new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), requests_.get());
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, watcher,
      [done = std::move(done)](QDBusPendingCallWatcher* finished) {
        // deleteLater and not delete, because the watcher is still emitting finished while this
        // lambda runs.
        finished->deleteLater();
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError() || !reply.value().isValid()) {
          done(system::UniqueFd());
          return;
        }
        // The reply closes its own copy; the lock lives in ours.
        done(system::UniqueFd(::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0)));
      });
}

}  // namespace platform::power
