#include "app/ui/forms/statistics_form.h"

#include <QFontDatabase>
#include <cmath>

namespace orvantix {

namespace {

// The bar counts in thousandths, so a threshold such as 1.2 % keeps its
// resolution.
constexpr double kBarScale = 1000.0;

QGroupBox* AddFrame(QWidget* parent, const char* caption, int left, int top, int width,
                    int height) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
  return frame;
}

}  // namespace

QLabel* StatisticsForm::AddLabel(QWidget* frame, int number, const char* caption, int left, int top,
                                 int width, int height) {
  auto* label = new QLabel(caption, frame);
  label->setObjectName(QString("Label%1").arg(number));
  label->setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
  labels_.at(static_cast<std::size_t>(number)) = label;
  return label;
}

StatisticsForm::StatisticsForm(const Engine& engine, platform::capture::CaptureControl& kelvra,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), statistics_(*this, engine, kelvra) {
  setObjectName("Statistics");
  setWindowTitle(Statistics::kCaption);
  setFixedSize(ToPixels(5445), ToPixels(5520));

  FrameBase = AddFrame(this, "Base Image", 120, 120, 2535, 2775);
  FrameCurrent = AddFrame(this, "Current Frame", 2760, 120, 2535, 2775);
  FrameDriver = AddFrame(this, "Current Hardware Driver", 120, 3000, 5175, 1335);
  FrameStatus = AddFrame(this, "Video Status", 120, 4440, 5175, 975);

  AddLabel(FrameBase, 1, "Base Image #", 120, 480, 1575, 255);
  AddLabel(FrameBase, 2, "0", 120, 720, 1335, 255);
  AddLabel(FrameBase, 3, "Image Size", 120, 1080, 1575, 375);
  AddLabel(FrameBase, 4, "0", 120, 1320, 1335, 255);
  AddLabel(FrameBase, 5, "Bytes", 1560, 1320, 615, 255);
  AddLabel(FrameBase, 6, "Image Refresh", 120, 1680, 1575, 255);
  AddLabel(FrameBase, 7, "0", 120, 1920, 1335, 255);
  AddLabel(FrameBase, 8, "Secs", 1560, 1920, 615, 255);
  AddLabel(FrameCurrent, 9, "Frame #", 120, 480, 1095, 255);
  AddLabel(FrameCurrent, 10, "0", 120, 720, 1335, 255);
  AddLabel(FrameCurrent, 11, "Frame Size", 120, 1080, 1215, 255);
  AddLabel(FrameCurrent, 12, "0", 120, 1320, 1335, 255);
  AddLabel(FrameCurrent, 13, "Bytes", 1560, 1320, 615, 255);
  AddLabel(FrameCurrent, 14, "Difference", 120, 1680, 1695, 255);
  ProgressBar1 = new QProgressBar(FrameCurrent);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(ToPixels(120), ToPixels(1920), ToPixels(2055), ToPixels(255));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  // As wide as the frame allows: "RECORDING (Ending)" in bold needs it.
  AddLabel(FrameCurrent, 19, "Statusinfo", 120, 2280, 2295, 375);
  AddLabel(FrameDriver, 16, "???", 120, 480, 4695, 300);
  AddLabel(FrameDriver, 18, "???", 120, 840, 4695, 300);
  AddLabel(FrameStatus, 15, "", 120, 480, 4695, 300);

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (const int number : {2, 4, 7, 10, 12, 16, 18, 15}) LabelNumber(number)->setFont(fixed);
  for (const int number : {1, 3, 5, 6, 8, 9, 11, 13, 14, 19}) {
    QFont bold = LabelNumber(number)->font();
    bold.setBold(true);
    LabelNumber(number)->setFont(bold);
  }
  LabelNumber(19)->setStyleSheet("color: red;");

  connect(&timer1_.Timer(), &QTimer::timeout, this, [this] { statistics_.Timer1_Timer(); });
  statistics_.Form_Load();
}

void StatisticsForm::SetLabel(int label, const std::string& text) {
  LabelNumber(label)->setText(QString::fromStdString(text));
}

std::string StatisticsForm::Label(int label) const {
  return LabelNumber(label)->text().toStdString();
}

void StatisticsForm::SetBar(double minimum, double maximum, double value) {
  ProgressBar1->setValue(0);
  ProgressBar1->setRange(static_cast<int>(std::lround(minimum * kBarScale)),
                         static_cast<int>(std::lround(maximum * kBarScale)));
  ProgressBar1->setValue(static_cast<int>(std::lround(value * kBarScale)));
}

}  // namespace orvantix
