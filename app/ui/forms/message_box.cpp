#include "app/ui/forms/message_box.h"

#include <QGuiApplication>
#include <iostream>

#include "app/engine/engine.h"

namespace orvantix {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text,
                                            MsgBoxStyle style) {
  const QString body = QString::fromStdString(text);
  if (style == MsgBoxStyle::kQuestionYesNo) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, Engine::kTitle, body,
                                             QMessageBox::Yes | QMessageBox::No, parent);
    // The questions asked destroy something: Enter must not do it.
    box->setDefaultButton(QMessageBox::No);
    return box;
  }
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, Engine::kTitle, body,
                                           QMessageBox::Ok, parent);
  box->setDefaultButton(QMessageBox::Ok);
  return box;
}

MsgBoxResult DefaultAnswer(MsgBoxStyle style) {
  return style == MsgBoxStyle::kQuestionYesNo ? MsgBoxResult::kNo : MsgBoxResult::kOk;
}

bool NobodyCanAnswer() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

MsgBoxResult ShowMessageBox(QWidget* parent, const std::string& text, MsgBoxStyle style) {
  if (NobodyCanAnswer()) {
    std::cerr << "orvantix: " << text << '\n';
    return DefaultAnswer(style);
  }
  auto box = MakeMessageBox(parent, text, style);
  const int answer = box->exec();
  if (style == MsgBoxStyle::kQuestionYesNo)
    return answer == QMessageBox::Yes ? MsgBoxResult::kYes : MsgBoxResult::kNo;
  return MsgBoxResult::kOk;
}

}  // namespace orvantix
