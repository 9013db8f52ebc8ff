/*
 * A modal message dialog with an icon label and a word-wrapped text label side by side, above a
 * row of three push buttons. setButtonCount shows the first one to three buttons. The first button
 * ends the dialog with Ok and the others with Cancel. execute sizes and centres the dialog and
 * focuses the first button before exec. The constructor leaves one OK button and the information
 * icon.
 */
#include "app/window/dotaz.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/window/fonts.h"
#include "app/window/look.h"
#include "base/cp1250.h"

Dotaz::Dotaz(QWidget* parent) : QDialog(parent) {
  setWindowTitle(toQString(cz("Stravné")));
  setModal(true);
  setFont(tahomaFont(11));

  iconLabel_ = new QLabel(this);
  iconLabel_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  textLabel_ = new QLabel(this);
  textLabel_->setWordWrap(true);
  textLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  textLabel_->setMinimumWidth(220);
  QPalette palette = textLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  textLabel_->setPalette(palette);

  auto* message = new QHBoxLayout;
  message->addWidget(iconLabel_);
  message->addSpacing(12);
  message->addWidget(textLabel_, 1);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new QPushButton(this);
    buttons_[i]->setCursor(Qt::PointingHandCursor);
    buttons_[i]->setAutoDefault(false);
    buttons_[i]->setMinimumWidth(75);
    buttonRow->addWidget(buttons_[i]);
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] { done(i == 0 ? Ok : Cancel); });
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(message, 1);
  layout->addSpacing(8);
  layout->addLayout(buttonRow);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Enter presses the first button ("OK"), whichever button has the focus.
  buttons_[0]->setDefault(true);

  setButtonCount(1);
  setButtonCaption(1, "OK");
  setIcon(DotazIcon::Information);
}

void Dotaz::setText(const std::string& text) {
  // A carriage return (alone or before a line feed) starts a new line, as the operations write them.
  QString shown = toQString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A lone line feed already breaks the line; CRLF is collapsed first so it does not become two
  // breaks.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  textLabel_->setText(shown);
}

void Dotaz::setButtonCount(int count) {
  // E.g. 0 becomes 1 and 5 becomes 3; buttonCount_ then decides which buttons are visible.
  buttonCount_ = std::clamp(count, 1, 3);
  for (int i = 0; i < 3; ++i) buttons_[i]->setVisible(i < buttonCount_);
}

void Dotaz::setButtonCaption(int index, const std::string& caption) {
  // Indices are 1-based; outside 1 to 3 the call does nothing.
  if (index >= 1 && index <= 3) buttons_[index - 1]->setText(toQString(caption));
}

void Dotaz::setIcon(DotazIcon icon) {
  icon_ = icon;
  const QStyle::StandardPixmap pixmap =
      icon == DotazIcon::Stop ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  iconLabel_->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
}

Dotaz::Result Dotaz::execute() {
  adjustSize();
  centreOnScreen(this);
  buttons_[0]->setFocus();
  // Any other exec result, including Escape or closing the window (which reject with 0), becomes
  // Cancel.
  return exec() == Ok ? Ok : Cancel;
}
