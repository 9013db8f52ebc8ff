#pragma once
// A line edit with an input mask whose text keeps every place of the mask: literals stay where they are and a
// place left unfilled reads as a blank (an empty time field "!90:00;1;_" reads "  :  ", a typed " 7:30" stays
// " 7:30"). Qt's own input mask drops the blanks from text(), which the stored values rely on.

#include <QLineEdit>
#include <QString>
#include <vector>

class MaskEdit : public QLineEdit {
  Q_OBJECT

 public:
  /// The refusal shown (in the error box) when a required place is left unfilled on leaving the field (UTF-8).
  static constexpr const char* kInvalidInput = "Neplatný čas. Opravte jej, nebo změnu zrušte klávesou Esc.";

  /// `mask`: the places, then optionally ";" and "1" (literals are part of the text; the only form supported),
  /// then optionally ";" and the character shown for unfilled places while the field has focus ('_' by default).
  /// Places: '0' a required digit, '9' an optional digit (a blank may stand there), '\' makes the next character
  /// a literal, any other character is a literal. A leading '!' aligns a section's text to the right when a
  /// text shorter than the section is set. Example: "!90:00;1;_".
  explicit MaskEdit(const QString& mask, QWidget* parent = nullptr);

  // QLineEdit::text() is what the field shows ('_' for unfilled places while it has focus); QLineEdit::setText
  // would bypass the mask: use maskedText() and setMaskedText().

  /// The text with every place: literals in their places, unfilled places as blanks.
  QString maskedText() const;
  /// Puts a text in as it stands: the text up to each literal's character fills the section before that literal
  /// (cut to the section's width, padded with unfilled places, in front under '!'); a blank counts as unfilled;
  /// other characters stay even where the mask would not accept them when typed. Clears edited().
  void setMaskedText(const QString& text);

  /// Whether the operator changed the text since it was last set (or since Escape abandoned the changes).
  bool edited() const { return edited_; }
  /// Whether every required place holds a character.
  bool complete() const;
  /// Whether the field may be left: unchanged since set, or complete. A field that may not be left refuses the
  /// focus moving to another control of its window with kInvalidInput and takes the focus back.
  bool acceptable() const { return !edited_ || complete(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  enum class Place { Required, Optional, Literal };

  int placeCount() const { return static_cast<int>(places_.size()); }
  int firstEditableFrom(int position) const;
  int firstIncompletePlace() const;
  void typeCharacter(QChar c);
  void alignSectionRight(int literal);
  void blankRange(int from, int to);
  void clearSelectionPlaces();
  void paste();
  void refresh(int cursor);
  void refuse();

  std::vector<Place> places_;
  QString literals_;  // the literal of each place ('\0' for editable places)
  QString cells_;     // what each place holds; kUnfilled where nothing was typed
  QString oldCells_;  // the cells when the field last got the focus, for Escape
  QChar focusBlank_ = '_';
  bool alignRight_ = false;
  bool edited_ = false;
  bool reentering_ = false;  // the focus comes back after a refusal: keep what Escape returns to
};
