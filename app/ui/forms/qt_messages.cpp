#include "app/ui/forms/qt_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace orvantix {

namespace {

void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  std::fprintf(stderr, "orvantix: Qt: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

void FilterQtMessages(bool showAll) {
  if (!showAll) qInstallMessageHandler(QuietHandler);
}

}  // namespace orvantix
