// The control's about box: picture, name, version and an OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarnix {

class FrmAbout : public QDialog {
 public:
  explicit FrmAbout(QWidget* parent = nullptr);

 private:
  void cmdOK_Click();

  QLabel* imgMain_;
  QLabel* lblName_;
  QLabel* lblVersion_;
  QPushButton* cmdOK_;
};

}  // namespace tarnix
