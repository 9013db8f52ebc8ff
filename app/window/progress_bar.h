#pragma once
// The main window's progress bar `suiProgressBar1`: a flat bar that writes its percentage over itself.

#include <QString>
#include <QWidget>

/// The percentage text: (pos - min) / (max - min) * 100 rounded to the nearest whole number, a half to the even
/// neighbour, followed by "%"; "0%" when min == max.
QString progressText(int minimum, int maximum, int position);

class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  /// Always within minimum..maximum (when minimum <= maximum): setting either bound or the position keeps it so.
  int position() const { return position_; }
  /// Each setter takes every value but repaints only when the filled width or the text changes (positions come
  /// more often than the bar can show a difference). Each returns whether what the bar shows changed.
  bool setMinimum(int minimum);
  bool setMaximum(int maximum);
  bool setPosition(int position);
  QString text() const { return progressText(minimum_, maximum_, position_); }
  /// Width in pixels of the filled part inside the frame.
  int filledWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool clampPosition();
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 50;
  // What the bar shows or is about to show; a change of either asks for a repaint.
  int shownWidth_ = -1;
  QString shownText_;
};
