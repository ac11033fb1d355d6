// Another program built against the installed Vexhook: headers and library
// from the install tree, through pkg-config.
#include <cstdio>

#include "vexhook/vexhook.h"

int main() {
  vexhook::Library library;
  const std::string name = library.PredeclaredSubCls().MessageString(1027);
  std::printf("%s\n", name.c_str());
  return name == "WM_PSD_MARGINRECT" ? 0 : 1;
}
