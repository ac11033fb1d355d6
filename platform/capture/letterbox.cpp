/*
 * Scales the picture to the largest size that keeps its shape inside the area, then centres it:
 * 640x480 in an 800x400 area gives 533x400 at x + 133.
 */
#include "platform/capture/letterbox.h"

namespace platform::capture {

QRect LetterboxRect(const QSize& picture, const QRect& area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
  return {area.x() + (area.width() - fitted.width()) / 2,
          area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

}  // namespace platform::capture
