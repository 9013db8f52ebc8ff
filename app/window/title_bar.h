#pragma once
// The title bar a frameless window draws for itself: its caption between a window-menu button (left) and a
// close button (right), in the windows' frame colours. Dragging the bar moves the window.

#include <QColor>
#include <QPoint>
#include <QWidget>

class QMenu;
class QToolButton;

class TitleBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 24;

  TitleBar(const QString& caption, QWidget* parent);

  QString caption() const { return caption_; }
  QToolButton* closeButton() const { return closeButton_; }
  QMenu* windowMenu() const { return menu_; }

 signals:
  /// The close button or the window menu's "Zavřít" was chosen.
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  QToolButton* menuButton_;
  QToolButton* closeButton_;
  QMenu* menu_;
  bool dragging_ = false;
  QPoint dragOffset_;  // from the window's top left corner to the pointer
};
