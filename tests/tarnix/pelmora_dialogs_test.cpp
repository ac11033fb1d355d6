// What the control shows in a widgets application: the about box and the
// instance-limit message, both modal; the test answers them as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tests/tarnix/pelmora_fixture.h"

namespace {

using testsupport::PelmoraUnderTest;
namespace id = tarnix::dispid;

// Waits for the next modal window, lets the test read it, then closes it
// the way its user would.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      timer_.stop();
      answer_(modal);
    });
    timer_.start(20);
  }
  bool Answered() const { return !timer_.isActive(); }

 private:
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
};

TEST(PelmoraDialogsTest, AboutShowsTheBoxUntilOkIsPressed) {
  PelmoraUnderTest p;
  QString title;
  QStringList labels;
  ModalAnswer answer([&](QWidget* box) {
    title = box->windowTitle();
    for (const QLabel* label : box->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) labels << label->text();
    }
    auto* ok = box->findChild<QPushButton*>("cmdOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
  });
  p.Call(id::kAbout);
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(title, "Quorisend");
  EXPECT_TRUE(labels.contains("Quorisend"));
  EXPECT_TRUE(labels.contains("Version 1.6"));
}

TEST(PelmoraDialogsTest, The257thInstanceShowsTheLimitMessage) {
  std::vector<std::unique_ptr<PelmoraUnderTest>> controls;
  for (int i = 0; i < 256; ++i) controls.push_back(std::make_unique<PelmoraUnderTest>());
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  ModalAnswer answer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    icon = box->icon();
    box->accept();
  });
  auto extra = std::make_unique<PelmoraUnderTest>();
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(text,
            "Maximum number of Quorisend objects has been reached.  Please remove one of the "
            "objects");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
