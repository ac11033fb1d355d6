// Qt's own debug, info and warning messages ("XDG_RUNTIME_DIR not set", ...)
// are noise in the operator's journal: they are shown only when tracing.
// Critical and fatal messages always reach standard error.
#pragma once

namespace orvantix {

void FilterQtMessages(bool showAll);

}  // namespace orvantix
