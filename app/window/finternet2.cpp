#include "app/window/finternet2.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <vector>

#include "app/window/date_edit.h"
#include "app/window/error_box.h"
#include "app/window/fonts.h"
#include "app/window/look.h"
#include "app/window/mask_edit.h"
#include "app/window/title_bar.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "db/school_row.h"
#include "db/sql_literal.h"

namespace {

// The time and date fields' typeface, MS Sans Serif, or the nearest sans-serif where it is missing.
QFont msSansSerifFont(int pixelSize) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

QLabel* makeLabel(QWidget* parent, const char* utf8, int left, int top) {
  auto* label = new QLabel(toQString(cz(utf8)), parent);
  label->setFont(tahomaFont(16));
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLineEdit* makeReadOnlyField(QWidget* parent, int left, int top) {
  auto* field = new QLineEdit(parent);
  field->setFont(tahomaFont(16));
  field->setReadOnly(true);
  field->setGeometry(left, top, 176, 25);
  return field;
}

QPushButton* makeButton(QWidget* parent, const char* utf8, int left, int top) {
  auto* button = new QPushButton(toQString(cz(utf8)), parent);
  button->setFont(tahomaFont(15));
  button->setGeometry(left, top, 80, 27);
  return button;
}

template <typename Field>
Field* place(Field* field, int left, int top, int width, int height) {
  field->setFont(msSansSerifFont(16));
  field->setGeometry(left, top, width, height);
  return field;
}

// A failed write of the settings with what became of them: nothing when the connection could not be opened; not
// known when the server took the statement and its answer never came. A refused statement says it itself (its hint).
AppError withWhatWasWritten(const AppError& error) {
  const bool lostAnswer = error.cause() == ErrorCause::TimedOut || error.cause() == ErrorCause::Unreachable;
  std::string note;
  if (error.origin().connecting)
    note = cz("Nastavení se nezapsalo: spojení s webovou databází se nenavázalo.");
  else if (lostAnswer)
    note = cz("Zda webová databáze nastavení zapsala, nelze říct: její odpověď nepřišla.");
  else
    return error;
  return AppError::noted(error,
                         note + cz(" Hodnoty zůstávají v okně; až bude server odpovídat, stiskněte „Zapsat“ znovu."));
}

}  // namespace

TFinternet2::TFinternet2(WebConnection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ZQuery2("ZQuery2", connection) {
  ZQuery2.addSql("select * from skola");

  const QString caption = toQString(cz("Nastavení internetu"));
  createFrame(caption);
  createControls();
  nameControls();
  setUpKeyboard();
  connectControls();
}

// The dialog's size, face and font, its own title bar and the client area the controls are placed in.
void TFinternet2::createFrame(const QString& caption) {
  setObjectName(QStringLiteral("Finternet2"));
  setWindowTitle(caption);
  setFixedSize(kClientWidth + 2 * kFrameWidth, TitleBar::kHeight + kClientHeight + kFrameWidth);
  QPalette face = palette();
  face.setColor(QPalette::Window, kFaceColor);
  setPalette(face);
  setFont(tahomaFont(16));

  titleBar = new TitleBar(caption, this);
  titleBar->setGeometry(0, 0, width(), TitleBar::kHeight);
  connect(titleBar, &TitleBar::closeRequested, this, &QDialog::reject);

  client = new QWidget(this);
  client->setGeometry(kFrameWidth, TitleBar::kHeight, kClientWidth, kClientHeight);
}

// The labels, fields and buttons, each in its place in the client area.
void TFinternet2::createControls() {
  Label5 = makeLabel(client, "Poslední změna přihlášení/odhlášení", 30, 53);
  suiEdit1 = makeReadOnlyField(client, 320, 50);
  Label6 = makeLabel(client, "Poslední čtení z internetu do stravného", 30, 83);
  suiEdit2 = makeReadOnlyField(client, 320, 80);
  Label7 = makeLabel(client, "Poslední zápis stravné na internet", 30, 113);
  suiEdit3 = makeReadOnlyField(client, 320, 110);
  suiButton1 = makeButton(client, "Zpět", 520, 110);
  Label3 = makeLabel(client, "Denní servis od", 30, 178);
  suiMaskEdit1 = place(new MaskEdit(QStringLiteral("!90:00;1;_"), client), 155, 175, 51, 25);
  Label4 = makeLabel(client, "do", 120, 208);
  suiMaskEdit2 = place(new MaskEdit(QStringLiteral("!90:00;1;_"), client), 155, 206, 51, 25);
  suiCheckBox1 = new QCheckBox(toQString(cz("výluka ")), client);
  suiCheckBox1->setFont(tahomaFont(16));
  suiCheckBox1->move(260, 175);
  suiCheckBox1->adjustSize();
  Label1 = makeLabel(client, "od", 340, 178);
  DateEdit1 = place(new DateEdit(client), 375, 175, 121, 28);
  Label2 = makeLabel(client, "do", 340, 208);
  DateEdit2 = place(new DateEdit(client), 375, 205, 121, 28);
  suiButton2 = makeButton(client, "Zapsat", 520, 205);
}

// Gives each control its own name as its object name, so that it can be found by it.
void TFinternet2::nameControls() {
  const std::pair<QWidget*, const char*> names[] = {{Label5, "Label5"},
                                                    {suiEdit1, "suiEdit1"},
                                                    {Label6, "Label6"},
                                                    {suiEdit2, "suiEdit2"},
                                                    {Label7, "Label7"},
                                                    {suiEdit3, "suiEdit3"},
                                                    {suiButton1, "suiButton1"},
                                                    {Label3, "Label3"},
                                                    {suiMaskEdit1, "suiMaskEdit1"},
                                                    {Label4, "Label4"},
                                                    {suiMaskEdit2, "suiMaskEdit2"},
                                                    {suiCheckBox1, "suiCheckBox1"},
                                                    {Label1, "Label1"},
                                                    {DateEdit1, "DateEdit1"},
                                                    {Label2, "Label2"},
                                                    {DateEdit2, "DateEdit2"},
                                                    {suiButton2, "suiButton2"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));
}

// The tab order, the first focus, and the buttons as they start: neither takes Enter, "Zapsat" disabled.
void TFinternet2::setUpKeyboard() {
  // The editable fields first, group by group as they read (the service window, then the outage), then the
  // buttons, then the read-only stamps.
  QWidget* tabOrder[] = {suiMaskEdit1, suiMaskEdit2, suiCheckBox1, DateEdit1, DateEdit2,
                         suiButton2,   suiButton1,   suiEdit1,     suiEdit2,  suiEdit3};
  for (size_t i = 0; i + 1 < std::size(tabOrder); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
  suiMaskEdit1->setFocus();

  // Enter means "Zapsat" (keyPressEvent), never "Zpět": neither button takes Enter for itself when focused.
  suiButton1->setAutoDefault(false);
  suiButton2->setAutoDefault(false);
  // Nothing to write until a showing has read the school's stored values.
  suiButton2->setEnabled(false);
}

// What the dates and the buttons do when edited or clicked.
void TFinternet2::connectControls() {
  // A date typed or picked is an outage to write: the box follows the operator's intent (clearing a date does not
  // untick it, unticking stays the operator's choice).
  for (DateEdit* field : {DateEdit1, DateEdit2})
    connect(field, &DateEdit::dateEdited, this, [this, field] {
      if (!field->text().trimmed().isEmpty()) suiCheckBox1->setChecked(true);
    });

  // A click that moved the focus out of a field that refuses to be left does nothing: the refusal follows.
  connect(suiButton1, &QPushButton::clicked, this, [this] {
    if (fieldsMayBeLeft()) suiButton1Click();
  });
  connect(suiButton2, &QPushButton::clicked, this, [this] {
    if (!working_ && fieldsMayBeLeft()) guarded(this, context_.settingsPath, [this] { suiButton2Click(); });
  });
}

bool TFinternet2::fieldsMayBeLeft() const {
  return suiMaskEdit1->acceptable() && suiMaskEdit2->acceptable() && DateEdit1->acceptable() && DateEdit2->acceptable();
}

void TFinternet2::FormShow() {
  suiButton2->setEnabled(false);
  const std::string select = schoolRowStatement(context_.ico);
  SchoolRow row;
  bool found = false;
  runWork_([&] {
    ZQuery2.close();
    ZQuery2.clearSql();
    ZQuery2.addSql(select);
    ZQuery2.saveSql("a.txt");
    ZQuery2.open();
    found = !ZQuery2.eof();
    if (found) row = schoolRowAt(ZQuery2);
    ZQuery2.close();
  });
  // A school the web does not know has no settings to edit: nothing would be stored.
  unknownSchool_ = !found;
  if (!found) throw AppError::unknownSchool(context_.ico, context_.settingsPath);
  suiEdit1->setText(toQString(displayDateTime(row.poslzmena)));
  suiEdit2->setText(toQString(displayDateTime(row.precteno)));
  suiEdit3->setText(toQString(displayDateTime(row.zapsano)));
  suiMaskEdit1->setMaskedText(toQString(row.stopOd));
  suiMaskEdit2->setMaskedText(toQString(row.stopDo));
  DateEdit1->setDate(row.vylukaOd);
  DateEdit2->setDate(row.vylukaDo);
  // What is stored: writing only the service window keeps a stored outage.
  suiCheckBox1->setChecked(row.outageStored);
  suiButton2->setEnabled(true);
}

void TFinternet2::suiButton1Click() { reject(); }

std::string TFinternet2::inputError() const {
  const std::pair<const MaskEdit*, const char*> times[] = {{suiMaskEdit1, "Denní servis od"},
                                                           {suiMaskEdit2, "Denní servis do"}};
  for (const auto& [field, name] : times) {
    const QString text = field->maskedText();
    if (text.trimmed() == QLatin1String(":")) continue;  // empty: no time stored
    const QString hours = text.section(QLatin1Char(':'), 0, 0).trimmed(), minutes = text.section(QLatin1Char(':'), 1);
    bool hoursOk = false, minutesOk = false;
    const int h = hours.toInt(&hoursOk), m = minutes.toInt(&minutesOk);
    const bool digits = minutes.size() == 2 && minutes[0].isDigit() && minutes[1].isDigit() && !hours.isEmpty();
    if (!digits || !hoursOk || !minutesOk || h < 0 || h > 23 || m < 0 || m > 59)
      return cz("Čas „") + fromQString(text) + cz("“ v poli „") + cz(name) +
             cz("“ není platný: zadejte čas od 00:00 do 23:59.");
  }
  if (!suiCheckBox1->isChecked()) return "";
  const DateTime from = DateEdit1->date(), to = DateEdit2->date();
  if (from == 0 || to == 0) return cz("Výluka: vyplňte datum od i datum do, nebo výluku nezaškrtávejte.");
  if (to < from)
    return cz("Výluka: datum do (") + fromQString(DateEdit2->text()) + cz(") je dřív než datum od (") +
           fromQString(DateEdit1->text()) + cz(").");
  return "";
}

void TFinternet2::suiButton2Click() {
  if (const std::string why = inputError(); !why.empty()) throw AppError::invalidInput(why);
  std::vector<std::string> lines;
  lines.push_back("UPDATE skola SET STOP_OD=" + webText(fromQString(suiMaskEdit1->maskedText())) +
                  ",STOP_DO=" + webText(fromQString(suiMaskEdit2->maskedText())));
  if (suiCheckBox1->isChecked())
    lines.push_back(",VYLUKA_OD=" + webText(dateLiteral(DateEdit1->date())) +
                    ",VYLUKA_DO=" + webText(dateLiteral(DateEdit2->date())));
  else
    lines.push_back(",VYLUKA_OD=NULL,VYLUKA_DO=NULL");
  lines.push_back(" WHERE ICO=" + webText(context_.ico) + ";");
  working_ = true;
  try {
    runWork_([&] {
      ZQuery2.close();
      ZQuery2.clearSql();
      for (const std::string& line : lines) ZQuery2.addSql(line);
      ZQuery2.saveSql("a.txt");
      ZQuery2.execSql();
      ZQuery2.close();
    });
  } catch (const AppError& e) {
    working_ = false;
    throw withWhatWasWritten(e);
  } catch (...) {
    working_ = false;
    throw;
  }
  working_ = false;
  accept();
}

void TFinternet2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  unknownSchool_ = false;
  guarded(this, context_.settingsPath, [this] { FormShow(); });
  // Closed once the refusal has been shown: queued, so that a modal showing has its loop to end.
  if (unknownSchool_) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Escape is "Zpět" (a time field with changes takes the first Escape to abandon them). Enter writes as "Zapsat"
// does, through the button, so that a field that may not be left refuses first; while "Zapsat" is disabled (the
// values were not read) Enter does nothing.
void TFinternet2::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    suiButton1Click();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    if (!suiButton2->isEnabled()) return;
    suiButton2->setFocus(Qt::OtherFocusReason);
    suiButton2->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The frame around the client area, in the frame colour; the title bar paints itself.
void TFinternet2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFrameColor);
  painter.fillRect(client->geometry(), kFaceColor);
}
