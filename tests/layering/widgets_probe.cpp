// Compiled with the flags of one target: a headless target must fail here,
// because Qt Widgets is not on its include path.
#include <QWidget>

int OrvantaWidgetsProbe() { return static_cast<int>(sizeof(QWidget)); }
