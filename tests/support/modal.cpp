/*
 * The timer runs in the event loop of the modal's own exec inside `action`. It hands the first
 * active modal widget to `handle` once, so `handle` must close it or `action` stays blocked. When
 * no modal appeared, `handled` stays false and the test fails.
 */
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

void onNextModal(const std::function<void(QWidget*)>& handle, const std::function<void()>& action) {
  bool handled = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !handled) {
      handled = true;
      handle(modal);
    }
  });
  timer.start();
  action();
  EXPECT_TRUE(handled);
}
