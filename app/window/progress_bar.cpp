/*
 * Computes the bar's percentage text with exact integer rounding and paints a flat bar whose
 * filled width follows the position. Each setter stores its value, clamps the position and
 * compares the new filled width and text with what was last shown, asking for a repaint only when
 * either differs. paintEvent and resizeEvent record the width and text actually on screen, so the
 * next comparison starts from them.
 */
#include "app/window/progress_bar.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "app/window/look.h"

namespace {
const QColor kBar(166, 202, 240);  // the filled part, light enough for the black text
}  // namespace

QString progressText(int minimum, int maximum, int position) {
  // min == max would divide by zero below, so that case is answered before any arithmetic.
  if (minimum == maximum) return QStringLiteral("0%");
  // Exact rational arithmetic: n / d percent, rounded half to even.
  std::int64_t n = (static_cast<std::int64_t>(position) - minimum) * 100;
  std::int64_t d = static_cast<std::int64_t>(maximum) - minimum;
  // With maximum below minimum both signs flip, so the floor division and the half test below only
  // see d > 0.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  // C++ division truncates toward zero; this step keeps 0 <= r < d. Example: n = -50, d = 100
  // gives q = 0, r = -50, then q = -1, r = 50.
  if (r < 0) {  // floor division
    q -= 1;
    r += d;
  }
  // Example: position 3 of 0..200 gives n = 300, d = 200, q = 1, r = 100; 2r == d and q is odd, so
  // q becomes 2 and the text is "2%".
  if (2 * r > d || (2 * r == d && q % 2 != 0)) q += 1;
  return QString::number(q) + QLatin1Char('%');
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

bool ProgressBar::clampPosition() {
  // Only with ordered bounds: std::clamp needs minimum <= maximum, so with reversed bounds the
  // position stays as set.
  if (minimum_ <= maximum_) position_ = std::clamp(position_, minimum_, maximum_);
  const int width = filledWidth();
  QString shown = text();
  if (width == shownWidth_ && shown == shownText_) return false;
  shownWidth_ = width;
  shownText_ = std::move(shown);
  update();
  return true;
}

int ProgressBar::filledWidth() const {
  if (maximum_ <= minimum_) return 0;
  // One frame pixel on each side, matching the inner rectangle in paintEvent. Example: width 470
  // leaves 468, and position 50 of 0..100 fills 234.
  const int inner = std::max(0, width() - 2);
  const double share = double(position_ - minimum_) / double(maximum_ - minimum_);
  return static_cast<int>(inner * std::clamp(share, 0.0, 1.0));
}

// Qt repaints after a resize anyway; recording the new width keeps the next setter from asking for
// another repaint for the same width.
void ProgressBar::resizeEvent(QResizeEvent*) { shownWidth_ = filledWidth(); }

bool ProgressBar::setMinimum(int minimum) {
  minimum_ = minimum;
  return clampPosition();
}

bool ProgressBar::setMaximum(int maximum) {
  maximum_ = maximum;
  return clampPosition();
}

bool ProgressBar::setPosition(int position) {
  position_ = position;
  return clampPosition();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  painter.fillRect(outer, kFaceColor);
  // Records what this paint shows, so that clampPosition compares later values against it.
  shownWidth_ = filledWidth();
  shownText_ = text();
  if (shownWidth_ > 0) {
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    painter.fillRect(QRect(inner.left(), inner.top(), shownWidth_, inner.height()), kBar);
  }
  painter.setPen(kFrameColor);
  painter.drawRect(outer.adjusted(0, 0, -1, -1));
  painter.setPen(Qt::black);
  painter.drawText(outer, Qt::AlignCenter, shownText_);
}
