/*
 * Shows user messages as a Qt message box when a widgets application exists, and as standard error
 * output otherwise.
 */
#include "tarnix/notice_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "tarnix/about_form.h"

namespace tarnix {

namespace {

// The cast succeeds only when the application object is a QApplication, not a plain
// QCoreApplication or QGuiApplication.
bool HasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void ShowCriticalMessage(const std::string& text) {
  if (HasWidgets()) {
    QMessageBox::critical(nullptr, QStringLiteral("Tarnix"), QString::fromStdString(text));
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

void ShowAboutBox() {
  if (!HasWidgets()) return;
  // exec runs the about form modally and returns when it closes.
  FrmAbout form;
  form.exec();
}

}  // namespace tarnix
