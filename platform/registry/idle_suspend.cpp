/*
 * Reads the idle-suspend timeout from two places and reduces them to one number with
 * EarliestIdleSuspend. The first is the GNOME power plugin's mains-power settings, read through
 * the gsettings tool. The second is logind's IdleAction properties, read through blocking D-Bus
 * calls. A source that does not answer in time, exits with an error or returns text that cannot be
 * parsed counts as unreadable, not as off.
 */
#include "platform/registry/idle_suspend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace platform::registry {

namespace {

constexpr int kWaitMs = 1000;

std::optional<QString> Gsettings(const char* key) {
  QProcess process;
  process.start("gsettings", {"get", "org.gnome.settings-daemon.plugins.power", key});
  // On timeout, the second wait gives the killed process time to end before QProcess is destroyed,
  // so a stuck read can take about two seconds.
  if (!process.waitForFinished(kWaitMs)) {
    process.kill();
    process.waitForFinished(kWaitMs);
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// "'suspend'" and "uint32 1200" (or "1200") as gsettings prints them.
std::optional<IdleSuspendSetting> DesktopSetting() {
  const std::optional<QString> type = Gsettings("sleep-inactive-ac-type");
  const std::optional<QString> timeout = Gsettings("sleep-inactive-ac-timeout");
  if (!type || !timeout) return std::nullopt;
  QString number = *timeout;
  // "uint32 1200" keeps "1200", the part after its last space; a bare "1200" is used as it is.
  if (number.contains(' ')) number = number.section(' ', -1);
  bool ok = false;
  const qlonglong seconds = number.toLongLong(&ok);
  if (!ok || seconds < 0) return std::nullopt;
  QString action = *type;
  action.remove('\'');
  // Seconds beyond the 32-bit range are clamped to the largest uint32_t.
  return IdleSuspendSetting{IsSleepAction(action.toStdString()),
                            static_cast<std::uint32_t>(std::min<qlonglong>(
                                seconds, std::numeric_limits<std::uint32_t>::max()))};
}

std::optional<QVariant> LogindProperty(QDBusConnection& bus, const char* name) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.DBus.Properties", "Get");
  call << QString("org.freedesktop.login1.Manager") << QString(name);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kWaitMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;
  // Properties.Get answers with the value wrapped in a QDBusVariant, which is unwrapped here.
  return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<IdleSuspendSetting> LogindSetting() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  const auto action = LogindProperty(bus, "IdleAction");
  const auto usec = LogindProperty(bus, "IdleActionUSec");
  if (!action || !usec) return std::nullopt;
  // Microseconds to whole seconds, rounded down: 1800000000 gives 1800. Anything under one second
  // gives 0, which counts as off.
  const qulonglong seconds = usec->toULongLong() / 1000000;
  return IdleSuspendSetting{IsSleepAction(action->toString().toStdString()),
                            static_cast<std::uint32_t>(std::min<qulonglong>(
                                seconds, std::numeric_limits<std::uint32_t>::max()))};
}

}  // namespace

bool IsSleepAction(const std::string& action) {
  return action == "suspend" || action == "hibernate" || action == "hybrid-sleep" ||
         action == "suspend-then-hibernate";
}

std::optional<std::uint32_t> EarliestIdleSuspend(const std::optional<IdleSuspendSetting>& desktop,
                                                 const std::optional<IdleSuspendSetting>& logind) {
  // Example: desktop {sleeps, 1200} with logind {sleeps, 1800} gives 1200. Desktop {no sleep,
  // 1200} with logind unreadable gives 0. Both unreadable gives nothing.
  if (!desktop && !logind) return std::nullopt;
  std::uint32_t earliest = 0;
  for (const auto& setting : {desktop, logind}) {
    // A sleep action after 0 seconds means the timer is off.
    if (!setting || !setting->sleeps || setting->seconds == 0) continue;
    if (earliest == 0 || setting->seconds < earliest) earliest = setting->seconds;
  }
  return earliest;
}

std::optional<std::uint32_t> HostIdleSuspend::IdleSuspendSeconds() {
  return EarliestIdleSuspend(DesktopSetting(), LogindSetting());
}

}  // namespace platform::registry
