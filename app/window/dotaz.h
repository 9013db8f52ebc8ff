#pragma once
// The main window's message dialog `dotaz`: modal, titled "Stravné", an icon at the left, the message
// word-wrapped beside it and up to three buttons at the bottom right. Texts are Windows-1250.

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

/// Icon of the message dialog `dotaz`.
enum class DotazIcon { Information, Stop };

class Dotaz : public QDialog {
  Q_OBJECT
 public:
  /// What execute() returns.
  enum Result { Ok = 1, Cancel = 2 };

  explicit Dotaz(QWidget* parent);

  /// The message; a carriage return, alone or before a line feed, breaks the line.
  void setText(const std::string& text);
  /// 1 to 3 buttons; values outside are brought into that range.
  void setButtonCount(int count);
  /// The caption of button `index` (1 to 3).
  void setButtonCaption(int index, const std::string& caption);
  void setIcon(DotazIcon icon);

  /// Shows the dialog modally, centred on the screen. Ok for the first button (or Enter), Cancel for the second, the
  /// third or closing the dialog.
  Result execute();

  QLabel* iconLabel() const { return iconLabel_; }
  QLabel* textLabel() const { return textLabel_; }
  QPushButton* button(int index) const { return buttons_[index - 1]; }
  DotazIcon icon() const { return icon_; }

 private:
  QLabel* iconLabel_;
  QLabel* textLabel_;
  QPushButton* buttons_[3];
  int buttonCount_ = 1;
  DotazIcon icon_ = DotazIcon::Information;
};
