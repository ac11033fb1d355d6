/*
 * Lays out the configuration dialog from fixed design coordinates converted by ToPixels. It keeps
 * the numbered text boxes and labels in arrays so the Configuration model can reach them by
 * number, and implements ConfigurationView over those widgets. The constructor builds every
 * control, sets the tab order, widens captions that do not fit, and wires the slider, both buttons
 * and the folder box's focus loss to the model. It ends with Form_Load, so the model's first reads
 * and writes meet finished widgets. Escape is swallowed in keyPressEvent.
 */
#include "app/ui/forms/configuration_form.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QProxyStyle>

#include "app/engine/engine.h"
#include "app/ui/forms/qt_adapters.h"

namespace orvantix {

namespace {

// Every character of the password box shows as "#".
class HashPasswordStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // Qt asks the style for the echo character of password line edits. Returning '#' replaces it
    // for this box only, and every other hint passes through.
    if (hint == SH_LineEdit_PasswordCharacter) return '#';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// All four design values go through ToPixels.
void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

}  // namespace

// Names the label "Label<number>", places it, makes it bold unless asked otherwise, and records it
// so LabelNumber(number) finds it.
QLabel* ConfigurationForm::AddLabel(int number, const char* caption, int left, int top, int width,
                                    int height, bool bold) {
  auto* label = new QLabel(caption, this);
  label->setObjectName(QString("Label%1").arg(number));
  Place(label, left, top, width, height);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  // labels_ has 11 slots, so at() throws std::out_of_range for any number above 10.
  labels_.at(static_cast<std::size_t>(number)) = label;
  return label;
}

QLineEdit* ConfigurationForm::AddText(int number, int left, int top, int width, int height) {
  auto* text = new QLineEdit(this);
  text->setObjectName(QString("Text%1").arg(number));
  Place(text, left, top, width, height);
  // texts_ has seven slots, used for Text1 to Text6.
  texts_.at(static_cast<std::size_t>(number)) = text;
  return text;
}

ConfigurationForm::ConfigurationForm(Engine& engine, platform::capture::CaptureControl& kelvra,
                                     platform::settings::SettingsStore& store,
                                     platform::system::SystemServices& system,
                                     ListenerControl* listener, PowerAndSavers& power,
                                     QWidget* parent)
    : QDialog(parent), configuration_(*this, engine, kelvra, store, system, listener, power) {
  setObjectName("Configuration");
  setWindowTitle(Configuration::kCaption);
  setFixedSize(ToPixels(7770), ToPixels(5535));

  AddLabel(1, "AVI Output Path", 120, 120, 2055, 255);
  AddText(1, 120, 360, 4455, 285);
  AddLabel(2, "Send Notification to E-Mail Address", 120, 840, 3975, 255);
  AddText(2, 120, 1080, 4455, 285);
  AddLabel(3, "Outgoing Mail Server (SMTP)", 120, 1560, 3135, 255);
  AddText(3, 120, 1800, 4455, 285);
  AddLabel(4, "Frames per second (fps) when capturing", 120, 2280, 4215, 255);
  Slider1 = new QSlider(Qt::Horizontal, this);
  Slider1->setObjectName("Slider1");
  Slider1->setRange(Configuration::kMinFps, Configuration::kMaxFps);
  Slider1->setSingleStep(1);
  // Arrow and page steps are both one frame per second across kMinFps..kMaxFps.
  Slider1->setPageStep(1);
  Place(Slider1, 120, 2520, 4455, 255);
  AddLabel(5, "Stop if free space is less than", 120, 3000, 3615, 255);
  QLineEdit* limit = AddText(4, 120, 3240, 735, 285);
  limit->setAlignment(Qt::AlignRight);
  // Five characters allow a limit of at most 99999 MB.
  limit->setMaxLength(5);
  AddLabel(6, "MB", 960, 3290, 615, 255, false);
  AddLabel(7, "Remote Control Password", 120, 3720, 2415, 255);
  QLineEdit* password = AddText(5, 120, 3960, 2055, 285);
  password->setEchoMode(QLineEdit::Password);
  auto* hashStyle = new HashPasswordStyle;
  // The style is parented to the password box so it is deleted with it, since setStyle does not
  // take ownership.
  hashStyle->setParent(password);
  password->setStyle(hashStyle);
  AddLabel(8, "Local IP-Address", 2400, 3720, 1695, 255);
  AddText(6, 2400, 3960, 1815, 285)->setReadOnly(true);
  AddLabel(10, "Enable Screen Saver when running", 120, 4440, 3015, 255);
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(false);
  Place(Combo1, 120, 4680, 4095, 315);
  Check1 = new QCheckBox("Enable Notification", this);
  Check1->setObjectName("Check1");
  Place(Check1, 4800, 1080, 1935, 255);
  Check2 = new QCheckBox("Suspend Power Management", this);
  Check2->setObjectName("Check2");
  Place(Check2, 4800, 1800, 2895, 255);
  // Label9 is the power note: plain, wrapped and red. Form_Load replaces its placeholder text.
  QLabel* note = AddLabel(9, "Warning...", 4800, 2160, 2775, 855, false);
  note->setWordWrap(true);
  note->setStyleSheet("color: red;");
  Command1 = new QPushButton("&OK", this);
  Command1->setObjectName("Command1");
  Command1->setDefault(true);
  Place(Command1, 6360, 4200, 1215, 375);
  Command2 = new QPushButton("&Cancel", this);
  Command2->setObjectName("Command2");
  // Cancel never becomes the default button on focus, so Enter keeps going to OK.
  Command2->setAutoDefault(false);
  Place(Command2, 6360, 4680, 1215, 375);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  // The dialog has no layout, so the bar is placed at the bottom by hand. This must come after
  // setFixedSize so that width() and height() are final.
  StatusBar1->setGeometry(0, height() - StatusBar1->sizeHint().height(), width(),
                          StatusBar1->sizeHint().height());

  QWidget* order[] = {TextBox(1), TextBox(2), TextBox(3), Slider1,  TextBox(4), TextBox(5),
                      Combo1,     Check1,     Check2,     Command1, Command2,   TextBox(6)};
  // Chains each adjacent pair: 12 widgets give 11 calls, ending at the read-only address box.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Runs once every caption exists.
  FitCaptions();

  TextBox(1)->installEventFilter(this);
  // SetSliderValue in Form_Load already fires valueChanged, which reaches Slider1_Change.
  connect(Slider1, &QSlider::valueChanged, this, [this] { configuration_.Slider1_Change(); });
  connect(Command1, &QPushButton::clicked, this, [this] { configuration_.Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { configuration_.Command2_Click(); });
  // Runs last, so every widget and connection exists.
  configuration_.Form_Load();
}

void ConfigurationForm::FitCaptions() {
  // The design's widths were measured for another system font: a caption
  // that needs more room gets it, and the address moves clear of the
  // password's label.
  for (QWidget* caption : std::initializer_list<QWidget*>{
           LabelNumber(1), LabelNumber(2), LabelNumber(3), LabelNumber(4), LabelNumber(5),
           LabelNumber(7), LabelNumber(8), LabelNumber(10), Check1, Check2}) {
    const int needed = caption->sizeHint().width();
    // Captions only ever grow to their size hint; they are never shrunk.
    if (caption->width() < needed) caption->resize(needed, caption->height());
  }
  // right() is the last pixel column, so the address starts 8 px after it. If Label7 ends at 180,
  // Label8 and Text6 move to 188, but only when they start left of that.
  const int clear = LabelNumber(7)->geometry().right() + 8;
  if (LabelNumber(8)->x() < clear) {
    LabelNumber(8)->move(clear, LabelNumber(8)->y());
    TextBox(6)->move(clear, TextBox(6)->y());
  }
}

void ConfigurationForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Skipping QDialog's handler keeps Escape from rejecting the dialog; the ignored event goes on
    // to the parent.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ConfigurationForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TextBox(1) && event->type() == QEvent::FocusOut) configuration_.Text1_LostFocus();
  // The event is not consumed, so Text1 still gets its focus-out.
  return QDialog::eventFilter(watched, event);
}

std::string ConfigurationForm::Text(int box) const { return TextBox(box)->text().toStdString(); }

void ConfigurationForm::SetText(int box, const std::string& text) {
  TextBox(box)->setText(QString::fromStdString(text));
}

void ConfigurationForm::SetSliderToolTip(const std::string& text) {
  Slider1->setToolTip(QString::fromStdString(text));
}

// Box maps 1 to Check1 and any other number to Check2.
bool ConfigurationForm::Checked(int box) const { return Box(box)->isChecked(); }
void ConfigurationForm::SetChecked(int box, bool on) { Box(box)->setChecked(on); }
void ConfigurationForm::SetCheckEnabled(int box, bool on) { Box(box)->setEnabled(on); }

void ConfigurationForm::SetLocalAddressVisible(bool on) {
  LabelNumber(8)->setVisible(on);
  TextBox(6)->setVisible(on);
}

void ConfigurationForm::SetPowerNote(const std::string& text) {
  LabelNumber(9)->setText(QString::fromStdString(text));
}

void ConfigurationForm::SetSaverEntries(const std::vector<std::string>& entries, int selected) {
  Combo1->clear();
  for (const std::string& entry : entries) Combo1->addItem(QString::fromStdString(entry));
  // An index of -1 leaves the combo with no current item.
  Combo1->setCurrentIndex(selected);
}

void ConfigurationForm::SetFreeSpaceText(const std::string& text) {
  // With no timeout, the message stays until it is replaced.
  StatusBar1->showMessage(QString::fromStdString(text));
}

MsgBoxResult ConfigurationForm::MessageBox(const std::string& text, MsgBoxStyle style) {
  const QString title = Engine::kTitle;
  const QString body = QString::fromStdString(text);
  // Yes maps to kYes, and any other answer, including closing the box, maps to kNo. Every other
  // style shows OK and returns kOk.
  if (style == MsgBoxStyle::kExclamationYesNo) {
    const auto answer = QMessageBox::warning(this, title, body, QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes ? MsgBoxResult::kYes : MsgBoxResult::kNo;
  }
  QMessageBox::warning(this, title, body, QMessageBox::Ok);
  return MsgBoxResult::kOk;
}

}  // namespace orvantix
