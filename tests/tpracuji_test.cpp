/*
 * Tests for Tpracuji, a fixed-size, frameless, always-on-top child window of its owner, holding a
 * centred wrapping label and an AnimationStrip. The strip's band moves 2 pixels per step(), turns
 * back at either end of the strip, and is mirrored when going back. A timer calls step() on its
 * own.
 */
#include "app/window/tpracuji.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

TEST(Tpracuji, Layout) {
  QWidget owner;
  Tpracuji window(&owner);
  EXPECT_EQ(window.size(), QSize(245, 65));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(window.parentWidget(), &owner);
  EXPECT_TRUE(window.isWindow());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.Label1->geometry(), QRect(5, 5, 236, 31));
  EXPECT_EQ(window.Label1->text(), "Label1");
  EXPECT_EQ(window.Label1->alignment(), Qt::AlignCenter);
  EXPECT_TRUE(window.Label1->wordWrap());
  EXPECT_EQ(window.strip->geometry(), QRect(20, 45, 201, 10));

  // Face and border colours.
  const QImage image = window.grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(99, 101, 99));
  EXPECT_EQ(image.pixelColor(244, 64), QColor(99, 101, 99));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(240, 240, 240));
}

// Brightness of the strip at column x.
int shade(AnimationStrip* strip, int x) { return qGray(strip->grab().toImage().pixel(x, 5)); }

TEST(Tpracuji, BandMovesAndReverses) {
  QWidget owner;
  Tpracuji window(&owner);
  AnimationStrip* strip = window.strip;
  EXPECT_TRUE(strip->running());
  const int last = 201 - AnimationStrip::kBandWidth;  // 151

  // Going right the dark edge leads.
  EXPECT_EQ(strip->bandLeft(), 0);
  EXPECT_EQ(strip->direction(), 1);
  // At bandLeft 0 the band covers columns 0 to 49: column 48 is near its dark right edge, and
  // column 1 is its light left end.
  EXPECT_LT(shade(strip, 48), 40);
  EXPECT_GT(shade(strip, 1), 150);
  strip->step();
  EXPECT_EQ(strip->bandLeft(), 2);

  std::vector<int> positions;
  for (int i = 0; i < 200; ++i) {
    strip->step();
    positions.push_back(strip->bandLeft());
    if (strip->direction() < 0) break;
  }
  // Steps of 2 reach 150, then 152 would pass last, so the band stops at 151 and the direction
  // turns negative.
  EXPECT_EQ(positions.back(), last);
  EXPECT_EQ(positions[positions.size() - 2], 150);
  EXPECT_EQ(strip->direction(), -1);
  // Mirrored on the way back: the dark edge at the left.
  EXPECT_LT(shade(strip, last + 1), 40);
  EXPECT_GT(shade(strip, last + 48), 150);

  strip->step();
  EXPECT_EQ(strip->bandLeft(), last - 2);
  for (int i = 0; i < 200 && strip->direction() < 0; ++i) strip->step();
  // Odd positions from 149 go down to 1, then the band stops at 0 and turns right again.
  EXPECT_EQ(strip->bandLeft(), 0);
  EXPECT_EQ(strip->direction(), 1);
}

TEST(Tpracuji, TimerDrivesTheBand) {
  QWidget owner;
  Tpracuji window(&owner);
  const int before = window.strip->bandLeft();
  QTest::qWait(200);  // about 13 ticks of 15 ms
  // About 13 ticks of 2 pixels is roughly 26 pixels. Requiring only more than 4 leaves slack for a
  // slow timer.
  EXPECT_GT(window.strip->bandLeft(), before + 4);
}

}  // namespace
