#pragma once
// The working window `pracuji`: a small frameless box, always on top and centred on the screen, with a working
// text and an animation strip whose shaded band travels back and forth while the user-interface thread is free.

#include <QTimer>
#include <QWidget>

class QLabel;

/// The strip (201 x 10) with a 50-pixel band shaded from the button face to black towards the way it moves. Each
/// step moves the band 2 pixels; at either end it reverses and its shading is mirrored.
class AnimationStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBandWidth = 50;
  static constexpr int kStepPixels = 2;
  static constexpr int kStepMilliseconds = 15;

  explicit AnimationStrip(QWidget* parent);

  /// Starts the timer that steps the band every kStepMilliseconds.
  void start() { timer_.start(kStepMilliseconds); }
  bool running() const { return timer_.isActive(); }
  /// One animation step.
  void step();
  /// The band's left edge within the strip, 0 to width() - kBandWidth.
  int bandLeft() const { return bandLeft_; }
  /// +1 while the band moves right (its dark edge at the right), -1 on the way back.
  int direction() const { return direction_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int bandLeft_ = 0;
  int direction_ = 1;
};

class Tpracuji : public QWidget {
  Q_OBJECT
 public:
  /// A working window owned by `owner` (the main window); it starts its animation on creation.
  explicit Tpracuji(QWidget* owner);

  /// Starts the animation.
  void FormCreate();

  QLabel* Label1;
  AnimationStrip* strip;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
