/*
 * Tests the message box factory and its offscreen path. MakeMessageBox maps each MsgBoxStyle to a
 * set of buttons, a default button and an icon, and DefaultAnswer gives the result taken when
 * nobody answers. When NobodyCanAnswer holds, ShowMessageBox returns that default at once and
 * writes the text to standard error, prefixed with the program name.
 */
#include "app/ui/forms/message_box.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace orvantix::tests {
namespace {

TEST(MessageBox, ButtonsAndDefaultsByStyle) {
  struct Case {
    MsgBoxStyle style;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
    MsgBoxResult unanswered;
  };
  // A yes/no question defaults to No and a critical notice to Ok, and in both cases the unanswered
  // result matches the default button.
  const Case cases[] = {
      {MsgBoxStyle::kQuestionYesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
       QMessageBox::Question, MsgBoxResult::kNo},
      {MsgBoxStyle::kCriticalOk, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical,
       MsgBoxResult::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    auto box = MakeMessageBox(nullptr, "Do you really want to clear the entire log ?", c.style);
    EXPECT_EQ(box->windowTitle().toStdString(), "Orvanta");
    EXPECT_EQ(box->text().toStdString(), "Do you really want to clear the entire log ?");
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(box->icon(), c.icon);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
    EXPECT_EQ(DefaultAnswer(c.style), c.unanswered);
  }
}

TEST(MessageBox, OffscreenNobodyAnswersSoTheDefaultIsTakenAtOnce) {
  // The rest only holds where no user can answer, so the test stops unless NobodyCanAnswer reports
  // that.
  ASSERT_TRUE(NobodyCanAnswer());
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox(nullptr, "Clear it ?", MsgBoxStyle::kQuestionYesNo), MsgBoxResult::kNo);
  EXPECT_EQ(ShowMessageBox(nullptr, "The selected video device is currently not available.",
                           MsgBoxStyle::kCriticalOk),
            MsgBoxResult::kOk);
  // Each box writes one line holding only its text, so the style leaves no mark on standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orvantix: Clear it ?\norvantix: The selected video device is currently not "
            "available.\n");
}

}  // namespace
}  // namespace orvantix::tests
