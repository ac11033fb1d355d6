// Message boxes titled with the program title. Offscreen nobody can answer
// one: there the text goes to stderr and the box takes its default answer.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "app/engine/form_view.h"

namespace orvantix {

// The box as shown: for a question, No is the default button.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text,
                                            MsgBoxStyle style);
MsgBoxResult DefaultAnswer(MsgBoxStyle style);
// True when no window can be seen (a headless watch).
bool NobodyCanAnswer();
MsgBoxResult ShowMessageBox(QWidget* parent, const std::string& text, MsgBoxStyle style);

}  // namespace orvantix
