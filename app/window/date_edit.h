#pragma once
// A date field that may be empty: a date typed in the short date format (d.M.yyyy, leading zeros allowed)
// or picked from a drop-down calendar. An empty field is the date 0 (30 December 1899, the day count's origin).

#include <QLineEdit>

#include "base/date_time.h"

class QCalendarWidget;
class QFrame;
class QToolButton;

class DateEdit : public QLineEdit {
  Q_OBJECT

 public:
  /// The refusal shown (in the error box) when the field is left holding text that is no date; %1 is the text
  /// (UTF-8).
  static constexpr const char* kInvalidDate =
      "„%1“ není platné datum. Zadejte datum jako d.m.rrrr, nebo pole vyprázdněte.";

  explicit DateEdit(QWidget* parent = nullptr);

  /// The date shown as a day count; 0 for an empty field and for text that is no date.
  DateTime date() const;
  /// Shows the date of the value (its time of day is dropped) as d.M.yyyy; 0 empties the field.
  void setDate(DateTime value);

  /// Whether the field may be left: empty or holding a date. A field that may not be left refuses the focus
  /// moving to another control of its window with kInvalidDate and takes the focus back.
  bool acceptable() const;

  /// Drops the calendar down below the field (also Alt+Down or F4), on the field's date or today.
  void showCalendar();
  QCalendarWidget* calendar() const { return calendar_; }
  QToolButton* dropButton() const { return button_; }

 signals:
  /// The operator typed into the field or picked a date from the calendar (never sent by setDate).
  void dateEdited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void pick();
  void refuse();

  QToolButton* button_;
  QFrame* popup_;
  QCalendarWidget* calendar_;
};
