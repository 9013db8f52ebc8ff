// The main window's progress bar: it takes every position an operation sets, but repaints only when what it
// shows (the filled width or the percentage) changes.
#include "app/window/progress_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <set>
#include <utility>

namespace {

// Counts the paint events its object receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Width of the run of the bar's fill colour along the middle row of the picture.
int filledPixels(ProgressBar& bar) {
  const QImage image = bar.grab().toImage();
  const QRgb fill = qRgb(166, 202, 240);
  int count = 0;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixel(x, 3) == fill) ++count;
  return count;
}

TEST(ProgressBar, RepaintsOnlyWhenWhatItShowsChanges) {
  ProgressBar bar;
  bar.resize(202, 17);
  const int rows = 20000;
  bar.setMaximum(rows);
  bar.setPosition(0);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QCoreApplication::processEvents();

  PaintCounter counter;
  bar.installEventFilter(&counter);
  std::set<std::pair<int, QString>> looks;
  // As an upload does: a position per row, the window's events processed after each.
  for (int row = 1; row <= rows; ++row) {
    bar.setPosition(row);
    looks.emplace(bar.filledWidth(), bar.text());
    QCoreApplication::processEvents();
    if (row == rows / 2) {
      EXPECT_EQ(bar.text(), "50%");
      EXPECT_EQ(filledPixels(bar), 100);
    }
  }
  EXPECT_EQ(bar.position(), rows);
  EXPECT_GT(counter.paints, 0);
  EXPECT_LE(counter.paints, static_cast<int>(looks.size()));
  EXPECT_EQ(filledPixels(bar), 200);

  // A new maximum or a new size that changes the fill is shown.
  bar.setMaximum(2 * rows);
  EXPECT_EQ(bar.text(), "50%");
  EXPECT_EQ(filledPixels(bar), 100);
  bar.resize(402, 17);
  EXPECT_EQ(filledPixels(bar), 200);
}

}  // namespace
