/*
 * Checks the Qt configuration dialog itself: where its controls sit, their captions and fonts, the
 * password echo, the tab order, and what Escape, Cancel and OK do to the watch's state and its
 * settings store. Each test builds a fresh form in SetUp on top of the WatchTest harness. The form
 * gets no listener and a power host that reports nothing readable. As a result, only the form's
 * widgets and the shared engine state are exercised.
 */
#include "app/ui/forms/configuration_form.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QTest>

#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

// Fixture giving every test a newly built ConfigurationForm wired to the harness's engine, capture
// fake, store and system fake.
class ConfigurationFormTest : public WatchTest {
 protected:
  void SetUp() override {
    WatchTest::SetUp();
    // The listener argument is null, so these tests cover the form without a remote listener.
    // Power is the NoPower member below, which is constructed before SetUp runs.
    form = std::make_unique<ConfigurationForm>(E(), h.kelvra, h.store, h.system, nullptr, power);
  }
  // A host whose power settings cannot be read and that has no savers.
  struct NoPower : PowerAndSavers {
    StandbyNote ReadStandbyNote() const override { return {kStandbyUnreadable, false}; }
    // The saver list holds only the no-saver entry, and that entry is selected.
    ScreenSaverList ScreenSavers() const override { return {{kNoScreenSaver}, 0}; }
    void ApplyAPM(int) override {}
  } power;
  std::unique_ptr<ConfigurationForm> form;
};

TEST_F(ConfigurationFormTest, ControlsSitAtTheirPlacesWithTheirCaptions) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Configuration");
  // 518 = 7770 / 15 and 369 = 5535 / 15.
  EXPECT_EQ(form->size(), QSize(518, 369));  // 7770 x 5535 twips
  EXPECT_EQ(form->TextBox(1)->geometry(), QRect(8, 24, 297, 19));
  EXPECT_EQ(form->Command1->geometry(), QRect(424, 280, 81, 25));
  EXPECT_EQ(form->Command1->text().toStdString(), "&OK");
  EXPECT_EQ(form->Command2->text().toStdString(), "&Cancel");
  EXPECT_EQ(form->Check2->text().toStdString(), "Suspend Power Management");
  EXPECT_EQ(form->LabelNumber(4)->text().toStdString(), "Frames per second (fps) when capturing");
  for (const int label : {1, 2, 3, 4, 5, 7, 8, 10})
    EXPECT_TRUE(form->LabelNumber(label)->font().bold()) << label;
  for (const int label : {6, 9}) EXPECT_FALSE(form->LabelNumber(label)->font().bold()) << label;
  EXPECT_EQ(form->Slider1->minimum(), 1);
  EXPECT_EQ(form->Slider1->maximum(), 25);
  // The tooltip follows the slider value, which is 5 on a fresh watch.
  EXPECT_EQ(form->Slider1->toolTip().toStdString(), "5 fps");
  EXPECT_EQ(form->TextBox(4)->maxLength(), 5);
  EXPECT_TRUE(form->TextBox(6)->isReadOnly());
  EXPECT_FALSE(form->Combo1->isEditable());
  EXPECT_TRUE(form->Command1->isDefault());
  EXPECT_FALSE(form->TextBox(6)->isVisibleTo(form.get()));  // no password when opened
}

TEST_F(ConfigurationFormTest, PasswordShowsHashesAndTabFollowsTheDesign) {
  QLineEdit* password = form->TextBox(5);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // The character is asked of the style attached to this line edit, so the check passes only if
  // that style answers '#' for the hint.
  EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
            '#');
  // Widgets in the order Tab must visit them. Each one is checked against the one after it.
  QWidget* expected[] = {form->TextBox(1), form->TextBox(2), form->TextBox(3), form->Slider1,
                         form->TextBox(4), form->TextBox(5), form->Combo1,     form->Check1,
                         form->Check2,     form->Command1,   form->Command2};
  // The next widget that Tab reaches, skipping what takes no focus.
  auto nextTabStop = [](QWidget* widget) {
    // Walks the focus chain from the widget. Stopping when the walk comes back to the start keeps
    // the loop finite if nothing else takes Tab focus.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
  };
  // Compares neighbouring pairs, so 11 widgets give 10 checks. The condition i + 1 < size keeps
  // expected[i + 1] inside the array.
  for (std::size_t i = 0; i + 1 < std::size(expected); ++i)
    EXPECT_EQ(nextTabStop(expected[i]), expected[i + 1]) << i;
}

TEST_F(ConfigurationFormTest, EscapeDoesNotCloseAndCancelChangesNothing) {
  form->show();
  form->TextBox(2)->setText("someone@example.org");
  // Escape reaches the form but must leave it open. Only the Cancel click below closes it.
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
  QTest::mouseClick(form->Command2, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  // Cancel drops the typed address, so the engine's EMail keeps its empty starting value.
  EXPECT_EQ(S().EMail, "");
}

TEST_F(ConfigurationFormTest, OkTakesTheValuesOverAndCloses) {
  form->show();
  form->TextBox(2)->setText("watch@example.org");
  form->Slider1->setValue(12);
  // Moving the slider updates its tooltip at once, before OK is pressed.
  EXPECT_EQ(form->Slider1->toolTip().toStdString(), "12 fps");
  QTest::mouseClick(form->Command1, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(S().EMail, "watch@example.org");
  // OK hands the rate both to the capture fake and to the store, which keeps it as text.
  EXPECT_EQ(h.kelvra.FrameRate(), 12);
  EXPECT_EQ(h.store.Value("CaptureFPS"), "12");
}

}  // namespace
}  // namespace orvantix::tests
