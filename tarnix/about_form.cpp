/*
 * Builds the about dialog by hand. The constructor draws the picture, places each widget at twip
 * offsets from the one before, fixes the dialog's size to the result and centres it on the primary
 * screen. OK accepts the dialog.
 */
#include "tarnix/about_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace tarnix {

namespace {

// Twips at 15 to the logical pixel.
constexpr int Px(int twips) { return twips / 15; }

// Draws a 32 by 32 pixel rectangle with lines from its top corners meeting inside it, on a
// transparent background.
QPixmap ControlPicture() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::darkBlue, 2));
  painter.setBrush(Qt::white);
  painter.drawRect(3, 7, 26, 18);
  painter.drawLine(3, 7, 16, 18);
  painter.drawLine(29, 7, 16, 18);
  return picture;
}

}  // namespace

FrmAbout::FrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint),
      imgMain_(new QLabel(this)),
      lblName_(new QLabel(QStringLiteral("Quorisend"), this)),
      lblVersion_(new QLabel(QStringLiteral("Version 1.6"), this)),
      cmdOK_(new QPushButton(QStringLiteral("OK"), this)) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("Quorisend"));
  imgMain_->setObjectName(QStringLiteral("imgMain"));
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  imgMain_->setPixmap(ControlPicture());
  imgMain_->setScaledContents(false);
  imgMain_->move(Px(160), Px(160));
  imgMain_->adjustSize();
  // geometry().right() is the last pixel column, hence the +1. The picture at x 10 and 32 wide
  // ends at 41, so the labels start at 42 + Px(120) = 50.
  const int labelsLeft = imgMain_->geometry().right() + 1 + Px(120);
  lblName_->move(labelsLeft, Px(160));
  lblName_->adjustSize();
  lblVersion_->move(labelsLeft, lblName_->geometry().bottom() + Px(120));
  lblVersion_->adjustSize();
  const int width =
      std::max(lblName_->geometry().right(), lblVersion_->geometry().right()) + Px(480);
  cmdOK_->adjustSize();
  // The button sits Px(240) = 16 below the lower of the picture and the version label, and the
  // dialog adds Px(480) = 32 of margin below it.
  cmdOK_->move((width - cmdOK_->width()) / 2,
               std::max(imgMain_->geometry().bottom(), lblVersion_->geometry().bottom()) + Px(240));
  setFixedSize(width, cmdOK_->geometry().bottom() + 1 + Px(480));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void FrmAbout::cmdOK_Click() { accept(); }

}  // namespace tarnix
