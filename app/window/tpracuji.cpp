/*
 * Shows a small frameless box with a text label and an AnimationStrip. The strip's QTimer calls
 * step, which moves the shaded band and repaints, so the band moves only while the event loop
 * runs. The constructor sets the fixed layout, centres the box and starts the animation.
 */
#include "app/window/tpracuji.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "app/window/fonts.h"
#include "app/window/look.h"

namespace {
const QColor kFace(240, 240, 240);
const QColor kBorder(99, 101, 99);
}  // namespace

AnimationStrip::AnimationStrip(QWidget* parent) : QWidget(parent) {
  connect(&timer_, &QTimer::timeout, this, &AnimationStrip::step);
}

void AnimationStrip::step() {
  // With the 201-pixel strip last is 151: the band goes 0, 2, ... 150, then 152 is clamped to 151
  // and it turns back.
  const int last = width() - kBandWidth;
  bandLeft_ += direction_ * kStepPixels;
  if (bandLeft_ >= last) {
    bandLeft_ = last;
    direction_ = -1;
  } else if (bandLeft_ <= 0) {
    bandLeft_ = 0;
    direction_ = 1;
  }
  update();
}

void AnimationStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor face = palette().color(QPalette::Button);
  painter.fillRect(rect(), face);
  const QRectF band(bandLeft_, 0, kBandWidth, height());
  QLinearGradient gradient(band.topLeft(), band.topRight());
  // The black edge leads in the direction of travel.
  gradient.setColorAt(0, direction_ > 0 ? face : Qt::black);
  gradient.setColorAt(1, direction_ > 0 ? Qt::black : face);
  painter.fillRect(band, gradient);
}

Tpracuji::Tpracuji(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(245, 65);
  setFont(tahomaFont(11));

  Label1 = new QLabel(QStringLiteral("Label1"), this);
  Label1->setGeometry(5, 5, 236, 31);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->setAutoFillBackground(false);

  strip = new AnimationStrip(this);
  strip->setGeometry(20, 45, 201, 10);

  centreOnScreen(this);
  FormCreate();
}

void Tpracuji::FormCreate() { strip->start(); }

void Tpracuji::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFace);
  painter.setPen(kBorder);
  // Shrunk by one pixel so the outline's right and bottom lines fall inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
