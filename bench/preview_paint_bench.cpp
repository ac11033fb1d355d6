// The live picture's painting, per frame, at 25 frames a second of a
// 1280x720 (and 640x480) camera, into a 32-bit window surface:
//   PainterScales  the painter scales the 24-bit frame itself (as before);
//   PreScaled      the frame sampled once at the window's size, then drawn
//                  unscaled (as the capture widget paints now).
// Process CPU time, since the painter spreads large images over threads.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "platform/capture/preview_scaler.h"

namespace {

std::vector<std::uint8_t> Frame(int width, int height) {
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<std::uint8_t>(i * 2654435761u);
  return bgr;
}

void PainterScales(benchmark::State& state) {
  const int width = state.range(0), height = state.range(1);
  const QSize target(state.range(2), state.range(3));
  const auto bgr = Frame(width, height);
  QImage surface(target, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&surface);
    const QImage frame(bgr.data(), width, height, width * 3, QImage::Format_BGR888);
    painter.drawImage(QRect(QPoint(0, 0), target), frame);
  }
}

void PreScaled(benchmark::State& state) {
  const int width = state.range(0), height = state.range(1);
  const QSize target(state.range(2), state.range(3));
  const auto bgr = Frame(width, height);
  QImage surface(target, QImage::Format_RGB32);
  platform::capture::PreviewScaler scaler;
  std::uint64_t number = 0;
  for (auto _ : state) {
    QPainter painter(&surface);
    painter.drawImage(QRectF(QPointF(0, 0), target),
                      scaler.Scale(bgr.data(), width, height, target, ++number));
  }
}

// Frame size, then the picture's size in the window: the default window,
// a large one, and 640x480 in the default window and a large one.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720, 533, 300})->Args({1280, 720, 1216, 684})->Args({640, 480, 500, 375});
  b->Args({640, 480, 1100, 825});
  b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(PainterScales)->Apply(Sizes);
BENCHMARK(PreScaled)->Apply(Sizes);

}  // namespace
