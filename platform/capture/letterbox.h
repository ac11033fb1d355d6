// Where a picture goes inside an area when it keeps its shape: as large as
// fits, centred, the rest left for bars.
#pragma once

#include <QRect>
#include <QSize>

namespace platform::capture {

// An empty rectangle when either size is empty.
QRect LetterboxRect(const QSize& picture, const QRect& area);

}  // namespace platform::capture
