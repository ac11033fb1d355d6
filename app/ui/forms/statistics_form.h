// The statistics window: frames, labels and the bar around the Statistics
// model, which does all the work.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <array>

#include "app/ui/forms/qt_adapters.h"
#include "app/ui/statistics.h"

namespace orvantix {

class StatisticsForm final : public QWidget, private StatisticsView {
  Q_OBJECT

 public:
  StatisticsForm(const Engine& engine,

                 platform::capture::CaptureControl& kelvra, QWidget* parent);

  // Label1 ... Label19 by number; Label17 does not exist.
  QLabel* LabelNumber(int number) const { return labels_.at(static_cast<std::size_t>(number)); }
  QProgressBar* ProgressBar1 = nullptr;
  QGroupBox* FrameBase = nullptr;
  QGroupBox* FrameCurrent = nullptr;
  QGroupBox* FrameDriver = nullptr;
  QGroupBox* FrameStatus = nullptr;

 private:
  bool Visible() const override { return isVisible(); }
  void SetLabel(int label, const std::string& text) override;
  std::string Label(int label) const override;
  void SetBar(double minimum, double maximum, double value) override;
  TimerControl& Timer1() override { return timer1_; }

  QLabel* AddLabel(QWidget* frame, int number, const char* caption, int left, int top, int width,
                   int height);

  std::array<QLabel*, 20> labels_{};
  QtTimerControl timer1_;
  Statistics statistics_;
};

}  // namespace orvantix
