/*
 * A line edit for an optional date with a drop-down calendar. Text is trimmed and parsed as
 * d.M.yyyy; date() and setDate map between that text and the day count, with 0 for empty or
 * unparsable text. The arrow button, Alt+Down and F4 open a popup frame holding the calendar, and
 * a click or activation there writes the date back and emits dateEdited. Leaving the field with
 * text that is no date queues refuse, which shows an error box and takes the focus back.
 */
#include "app/window/date_edit.h"

#include <QCalendarWidget>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/window/error_box.h"
#include "base/cp1250.h"

namespace {

// The same pattern parses and writes, so a date the field writes always parses back.
const QString kFormat = QStringLiteral("d.M.yyyy");
constexpr int kButtonWidth = 17;

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The date of a field's text; invalid for blank text and for text that is no date.
QDate parseDate(const QString& text) { return QDate::fromString(text.trimmed(), kFormat); }

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
  button_ = new QToolButton(this);
  button_->setArrowType(Qt::DownArrow);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  connect(button_, &QToolButton::clicked, this, &DateEdit::showCalendar);
  // The right margin keeps typed text from running under the drop button, which resizeEvent places
  // over that strip.
  setTextMargins(0, 0, kButtonWidth, 0);

  popup_ = new QFrame(this, Qt::Popup);
  popup_->setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(popup_);
  layout->setContentsMargins(1, 1, 1, 1);
  calendar_ = new QCalendarWidget(popup_);
  calendar_->setFirstDayOfWeek(Qt::Monday);
  calendar_->setGridVisible(true);
  layout->addWidget(calendar_);
  connect(calendar_, &QCalendarWidget::clicked, this, &DateEdit::pick);
  connect(calendar_, &QCalendarWidget::activated, this, &DateEdit::pick);
  connect(this, &QLineEdit::textEdited, this, &DateEdit::dateEdited);
}

DateTime DateEdit::date() const {
  const QDate date = parseDate(text());
  // Blank and unparsable text both give 0, so date() alone cannot tell them apart; acceptable()
  // can.
  if (!date.isValid()) return 0;
  return encodeDateTime({date.year(), date.month(), date.day()});
}

void DateEdit::setDate(DateTime value) {
  if (value == 0) {
    clear();
    return;
  }
  const DateTimeParts parts = decodeDateTime(value);
  setText(QDate(parts.year, parts.month, parts.day).toString(kFormat));
}

bool DateEdit::acceptable() const { return isBlank(text()) || parseDate(text()).isValid(); }

void DateEdit::showCalendar() {
  const QDate date = parseDate(text());
  calendar_->setSelectedDate(date.isValid() ? date : QDate::currentDate());
  popup_->adjustSize();
  // The popup is a top-level Qt::Popup, so its position under the field's left edge is given in
  // global coordinates.
  popup_->move(mapToGlobal(QPoint(0, height())));
  popup_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

void DateEdit::pick() {
  popup_->hide();
  setText(calendar_->selectedDate().toString(kFormat));
  // setText alone neither marks the field modified nor sends textEdited, so both are done by hand
  // to treat a pick like typing.
  setModified(true);
  emit dateEdited();
  setFocus(Qt::PopupFocusReason);
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
    showCalendar();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void DateEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  button_->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Losing focus to another window or to the calendar popup is no attempt to leave the field, so
  // it neither refuses nor reformats.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  if (!acceptable()) {
    // After the focus change has finished: a click that moved the focus must not be half delivered.
    QTimer::singleShot(0, this, &DateEdit::refuse);
    return;
  }
  const QDate date = parseDate(text());
  if (date.isValid()) setText(date.toString(kFormat));  // 04.01.2016 shows as 4.1.2016
}

void DateEdit::refuse() {
  // By the time the queued call runs, the field may be hidden or already corrected; then there is
  // nothing to refuse.
  if (!isVisible() || acceptable()) return;
  QPointer<DateEdit> self(this);
  showErrorBox(window(), fromQString(QString::fromUtf8(kInvalidDate).arg(text())));
  // The error box runs its own event loop, during which the field may be destroyed; the guarded
  // pointer is then null and the field is left alone.
  if (!self) return;
  setFocus(Qt::OtherFocusReason);
  selectAll();
}
