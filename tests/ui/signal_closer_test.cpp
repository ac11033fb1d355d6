#include "app/ui/forms/signal_closer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <csignal>

namespace orvantix::tests {
namespace {

// A window that counts how often it was asked to close.
class Window : public QWidget {
 public:
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    QWidget::closeEvent(event);
  }
};

TEST(SignalCloser, EachSignalClosesOpenDialogsAndThenTheWindow) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Window window;
    window.show();
    SignalCloser closer(window);
    QDialog dialog(&window);
    QMessageBox box(QMessageBox::Critical, "Orvanta", "a question nobody answers", QMessageBox::Ok,
                    &dialog);
    // A box over a modal dialog, as a command inside a dialog would show it.
    QTimer::singleShot(0, &dialog, [&] {
      QTimer::singleShot(0, [signal] { std::raise(signal); });
      box.exec();
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the signal closed nothing";
      box.done(0);
      dialog.done(0);
    });
    failsafe.start(5000);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    failsafe.stop();
    for (int i = 0; i < 10 && window.isVisible(); ++i) QApplication::processEvents();
    EXPECT_TRUE(closer.Requested());
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.closes, 1);
  }
}

TEST(SignalCloser, BeforeTheWindowIsShownItIsOnlyNoted) {
  Window window;
  SignalCloser closer(window);
  std::raise(SIGTERM);
  for (int i = 0; i < 10 && !closer.Requested(); ++i) QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(closer.Requested());
  EXPECT_EQ(window.closes, 0);  // the owner closes it once start-up is over
}

}  // namespace
}  // namespace orvantix::tests
