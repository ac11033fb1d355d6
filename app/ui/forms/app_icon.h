// The program's icon: the installed theme icon when the desktop has one,
// else the copy built into the program.
#pragma once

#include <QIcon>

namespace orvantix {

QIcon AppIcon();

}  // namespace orvantix
