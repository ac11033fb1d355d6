// Messages the control shows to the user: a critical message box in a
// widgets application, standard error otherwise (a headless host).
#pragma once

#include <string>

namespace tarnix {

void ShowCriticalMessage(const std::string& text);
// The modal about box; nothing without a widgets application.
void ShowAboutBox();

}  // namespace tarnix
