#include "app/ui/forms/app_icon.h"

// The icons are built into the forms' static library, whose resource
// registration the linker would drop unless it is called by name.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace orvantix {

QIcon AppIcon() {
  InitIconResources();
  QIcon builtIn;
  for (const int size : {16, 32, 48, 64, 128, 256})
    builtIn.addFile(QString(":/icons/orvantix-%1.png").arg(size), QSize(size, size));
  return QIcon::fromTheme("orvantix", builtIn);
}

}  // namespace orvantix
