/*
 * Keeps the mask in three parallel sequences indexed by place: the kind of each place, its
 * literal, and what the operator put there, with oldCells_ as the point Escape returns to. Every
 * edit (keys, paste, input method) goes through typeCharacter or blankRange, which change only
 * cells_ and set edited_. refresh then rebuilds the shown text from cells_, so QLineEdit's own
 * text is only a view. Leaving an edited, incomplete field schedules refuse, which shows the error
 * box and pulls the focus back; the focus-in that follows keeps the old cells for Escape.
 */
#include "app/window/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/window/error_box.h"
#include "base/cp1250.h"

namespace {

// Marks an editable place that holds nothing. It is distinct from a blank so that refresh can show
// it as the focus blank.
constexpr QChar kUnfilled = u'\0';

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Keys that only move the cursor or the selection, or copy: the line edit's own handling serves them.
bool isNavigation(QKeyEvent* event) {
  // Paste, Cut, Backspace and Delete are not here: keyPressEvent handles them itself so that they
  // keep the mask.
  static const QKeySequence::StandardKey keys[] = {QKeySequence::Copy,
                                                   QKeySequence::SelectAll,
                                                   QKeySequence::MoveToNextChar,
                                                   QKeySequence::MoveToPreviousChar,
                                                   QKeySequence::MoveToStartOfLine,
                                                   QKeySequence::MoveToEndOfLine,
                                                   QKeySequence::MoveToNextWord,
                                                   QKeySequence::MoveToPreviousWord,
                                                   QKeySequence::MoveToStartOfBlock,
                                                   QKeySequence::MoveToEndOfBlock,
                                                   QKeySequence::MoveToStartOfDocument,
                                                   QKeySequence::MoveToEndOfDocument,
                                                   QKeySequence::SelectNextChar,
                                                   QKeySequence::SelectPreviousChar,
                                                   QKeySequence::SelectStartOfLine,
                                                   QKeySequence::SelectEndOfLine,
                                                   QKeySequence::SelectNextWord,
                                                   QKeySequence::SelectPreviousWord,
                                                   QKeySequence::SelectStartOfBlock,
                                                   QKeySequence::SelectEndOfBlock,
                                                   QKeySequence::SelectStartOfDocument,
                                                   QKeySequence::SelectEndOfDocument};
  for (auto key : keys)
    if (event->matches(key)) return true;
  return false;
}

}  // namespace

// With "!90:00;1;_", the places are Optional, Required, Literal ':', Required, Required;
// alignRight_ is set and the focus blank is '_'.
MaskEdit::MaskEdit(const QString& mask, QWidget* parent) : QLineEdit(parent) {
  const QStringList parts = mask.split(u';');
  const QString placesText = parts.value(0);
  // The middle part ("1") is not read; only the third part's first character is used.
  if (parts.size() > 2 && !parts[2].isEmpty()) focusBlank_ = parts[2][0];
  int i = 0;
  if (placesText.startsWith(u'!')) {
    alignRight_ = true;
    i = 1;
  }
  for (; i < placesText.size(); ++i) {
    QChar c = placesText[i];
    if (c == u'0') {
      places_.push_back(Place::Required);
      literals_ += kUnfilled;
    } else if (c == u'9') {
      places_.push_back(Place::Optional);
      literals_ += kUnfilled;
    } else {
      // A trailing '\' with nothing after it stays a literal backslash.
      if (c == u'\\' && i + 1 < placesText.size()) c = placesText[++i];
      places_.push_back(Place::Literal);
      literals_ += c;
    }
  }
  // There is one character per place, so the shown text never grows past the mask.
  setMaxLength(placeCount());
  setContextMenuPolicy(Qt::NoContextMenu);  // its edit actions would bypass the mask
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Fills cells_ with the literals and unfilled places, and sets oldCells_ and the cursor.
  setMaskedText(QString());
}

QString MaskEdit::maskedText() const {
  QString text = cells_;
  for (auto& c : text)
    if (c == kUnfilled) c = u' ';
  return text;
}

// Tracing "7:30" under "!90:00": the section at places 0–1 ends at ':', whose first occurrence is
// at index 1. So the part is "7", aligned right to [unfilled,'7'], and the rest "30" fills places
// 3–4, which reads " 7:30".
void MaskEdit::setMaskedText(const QString& text) {
  cells_ = literals_;
  int from = 0;  // next character of text to use
  int place = 0;
  while (place < placeCount()) {
    // The section: editable places up to the next literal.
    int end = place;
    while (end < placeCount() && places_[end] != Place::Literal) ++end;
    QString part;
    if (end < placeCount()) {
      int at = text.indexOf(literals_[end], from);
      // If the literal's character is missing, the rest of the text fills this section and later
      // sections stay unfilled.
      if (at < 0) at = text.size();
      part = text.mid(from, at - from);
      // This steps past the literal's character without running beyond the end of the text.
      from = std::min(at + 1, static_cast<int>(text.size()));
    } else {
      part = text.mid(from);
      from = text.size();
    }
    const int width = end - place;
    part.truncate(width);
    const int offset = alignRight_ ? width - static_cast<int>(part.size()) : 0;
    for (int k = 0; k < width; ++k) {
      const int index = k - offset;
      const QChar c = index >= 0 && index < part.size() ? part[index] : kUnfilled;
      cells_[place + k] = c == u' ' ? kUnfilled : c;
    }
    place = end + 1;  // past the literal
  }
  // A value that was set counts as unchanged, so acceptable() holds until the operator edits it.
  edited_ = false;
  oldCells_ = cells_;
  refresh(firstEditableFrom(0));
}

bool MaskEdit::complete() const { return firstIncompletePlace() < 0; }

int MaskEdit::firstIncompletePlace() const {
  for (int i = 0; i < placeCount(); ++i)
    if (places_[i] == Place::Required && cells_[i] == kUnfilled) return i;
  return -1;
}

int MaskEdit::firstEditableFrom(int position) const {
  while (position < placeCount() && places_[position] == Place::Literal) ++position;
  return position;
}

// Shows the cells: unfilled places as the mask's blank character while the field has focus, as blanks
// otherwise.
void MaskEdit::refresh(int cursor) {
  QString shown = cells_;
  const QChar blank = hasFocus() ? focusBlank_ : QChar(u' ');
  for (auto& c : shown)
    if (c == kUnfilled) c = blank;
  // The base setter is called directly: the shown text is built here from cells_.
  QLineEdit::setText(shown);
  // The cursor may sit just past the last place.
  setCursorPosition(std::clamp(cursor, 0, placeCount()));
}

// edited_ is set only when a filled place is actually blanked; literals are never touched.
void MaskEdit::blankRange(int from, int to) {
  for (int i = std::max(from, 0); i < std::min(to, placeCount()); ++i)
    if (places_[i] != Place::Literal && cells_[i] != kUnfilled) {
      cells_[i] = kUnfilled;
      edited_ = true;
    }
}

void MaskEdit::clearSelectionPlaces() {
  const int start = selectionStart();
  blankRange(start, start + selectionLength());
  refresh(start);
}

// Moves what the section before the literal at `literal` holds to its end, unfilled places in front.
void MaskEdit::alignSectionRight(int literal) {
  // With the section holding ['7', unfilled] before ':', filled is "7" and offset is 1, so the
  // cells become [unfilled,'7'].
  int start = literal;
  while (start > 0 && places_[start - 1] != Place::Literal) --start;
  QString filled;
  for (int i = start; i < literal; ++i)
    if (cells_[i] != kUnfilled) filled += cells_[i];
  const int offset = literal - start - static_cast<int>(filled.size());
  for (int i = start; i < literal; ++i) {
    const QChar c = i - start < offset ? kUnfilled : filled[i - start - offset];
    if (cells_[i] != c) edited_ = true;
    cells_[i] = c;
  }
}

// Typing overwrites the place at the cursor and moves past it and any literals after it. The character of
// the literal that ends the cursor's section moves past that literal (under '!' the section's characters move
// to its end: "7:30" gives " 7:30"); anything the place does not accept is refused.
void MaskEdit::typeCharacter(QChar c) {
  // Typing over a selection first blanks its places and puts the cursor at its start.
  if (hasSelectedText()) clearSelectionPlaces();
  int position = cursorPosition();
  // The literal's own character typed right after that literal is swallowed silently. This lets
  // "07:30" be typed in full even though the cursor has already jumped past ':'.
  if (position > 0 && places_[position - 1] == Place::Literal && literals_[position - 1] == c) return;
  int literal = position;
  while (literal < placeCount() && places_[literal] != Place::Literal) ++literal;
  // Typing the character of the literal that ends this section (':' in a time) ends the section
  // early and moves to the next one.
  if (literal < placeCount() && literals_[literal] == c) {
    if (alignRight_) alignSectionRight(literal);
    refresh(firstEditableFrom(literal + 1));
    return;
  }
  position = firstEditableFrom(position);
  // There is no editable place left at or after the cursor.
  if (position >= placeCount()) {
    QApplication::beep();
    return;
  }
  // Only digits are accepted; a blank is accepted only in an optional place and is stored as
  // unfilled.
  const bool accepted = isAsciiDigit(c) || (c == u' ' && places_[position] == Place::Optional);
  if (!accepted) {
    QApplication::beep();
    return;
  }
  cells_[position] = c == u' ' ? kUnfilled : c;
  edited_ = true;
  refresh(firstEditableFrom(position + 1));
}

// Each character goes through the typing rules, so a refused character beeps and the rest still go
// in.
void MaskEdit::paste() {
  const QString text = QApplication::clipboard()->text();
  for (QChar c : text) typeCharacter(c);
}

void MaskEdit::keyPressEvent(QKeyEvent* event) {
  // With nothing edited, Escape is ignored and passes on to the window.
  if (event->key() == Qt::Key_Escape) {
    if (!edited_) {
      event->ignore();
      return;
    }
    // This returns to the cells the field had when it got the focus, not to the value last set.
    cells_ = oldCells_;
    edited_ = false;
    refresh(firstEditableFrom(0));
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    paste();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (hasSelectedText()) {
      QApplication::clipboard()->setText(selectedText());
      clearSelectionPlaces();
    }
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    if (hasSelectedText()) {
      clearSelectionPlaces();
      return;
    }
    // Backspace skips back over literals and blanks the nearest editable place before the cursor.
    int position = cursorPosition() - 1;
    while (position >= 0 && places_[position] == Place::Literal) --position;
    if (position < 0) return;
    blankRange(position, position + 1);
    refresh(position);
    return;
  }
  if (event->key() == Qt::Key_Delete) {
    if (hasSelectedText()) {
      clearSelectionPlaces();
      return;
    }
    // Delete blanks the first editable place at or after the cursor; the cursor does not move.
    const int position = firstEditableFrom(cursorPosition());
    blankRange(position, position + 1);
    refresh(cursorPosition());
    return;
  }
  if (isNavigation(event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString text = event->text();
  // Ctrl or Meta combinations are not typed, even when they carry text.
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!command && !text.isEmpty() && text[0].isPrint()) {
    for (QChar c : text) typeCharacter(c);
    return;
  }
  event->ignore();  // undo, redo and the other editing keys of the line edit would bypass the mask
}

void MaskEdit::inputMethodEvent(QInputMethodEvent* event) {
  for (QChar c : event->commitString()) typeCharacter(c);
  event->accept();
}

void MaskEdit::focusInEvent(QFocusEvent* event) {
  // After a refusal the focus comes back with oldCells_ untouched, so Escape still returns to the
  // cells from before the edit.
  if (!reentering_) oldCells_ = cells_;
  reentering_ = false;
  // The cursor is taken before the base handling, so a mouse focus keeps it; any other reason puts
  // it at the first editable place.
  const int cursor = cursorPosition();
  QLineEdit::focusInEvent(event);
  refresh(event->reason() == Qt::MouseFocusReason ? cursor : firstEditableFrom(0));
  // Tabbing in selects everything, so typing replaces the whole value.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
}

void MaskEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The field no longer has the focus here, so unfilled places show as blanks again.
  refresh(cursorPosition());
  // Only the focus moving to another control is refused, not the window losing it or a popup taking it.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  if (acceptable()) return;
  reentering_ = true;
  // After the focus change has finished: a click that moved the focus must not be half delivered.
  QTimer::singleShot(0, this, &MaskEdit::refuse);
}

void MaskEdit::refuse() {
  // The check is made again because the field may have been hidden, or made acceptable, before the
  // timer ran.
  if (!isVisible() || acceptable()) {
    reentering_ = false;
    return;
  }
  // self becomes null if the field is destroyed while the error box is up.
  QPointer<MaskEdit> self(this);
  showErrorBox(window(), cz(kInvalidInput));
  if (!self) return;
  // This focus-in sees reentering_ and keeps oldCells_.
  setFocus(Qt::OtherFocusReason);
  // The cursor goes to the first required place still empty; max guards the -1 that
  // firstIncompletePlace() returns when none is empty.
  setCursorPosition(std::max(firstIncompletePlace(), 0));
}
