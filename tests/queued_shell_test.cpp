// The shell an operation thread talks to: every call reaches the window's shell in the order made, and the
// progress positions of a row loop join the call still queued instead of queueing one per row.
#include "app/queued_shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <string>
#include <thread>

#include "support/recording_shell.h"

namespace {

// Records the positions in the event list too, so the order of all calls shows.
class PositionRecordingShell : public RecordingShell {
 public:
  void setProgressPosition(int position) override {
    RecordingShell::setProgressPosition(position);
    if (progressMaximum > 0 && position > progressMaximum) events.push_back("position beyond the maximum");
  }
};

TEST(QueuedShell, RowPositionsJoinTheQueuedCallAndKeepTheOrder) {
  PositionRecordingShell window;
  QObject windowObject;
  QueuedShell shell(window, &windowObject);
  std::atomic<bool> done{false};
  const int rows = 20000;
  std::thread operation([&] {
    for (int stage = 1; stage <= 2; ++stage) {
      shell.setStatus("stage " + std::to_string(stage));
      shell.setProgressMaximum(stage * rows);
      for (int row = 1; row <= stage * rows; ++row) shell.setProgressPosition(row);
      shell.setStatus("stage " + std::to_string(stage) + " sent");
    }
    shell.setProgressPosition(7);
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  operation.join();
  QCoreApplication::processEvents();

  EXPECT_EQ(window.eventText(),
            "status: stage 1\nprogress maximum 20000\nstatus: stage 1 sent\n"
            "status: stage 2\nprogress maximum 40000\nstatus: stage 2 sent\n");
  EXPECT_EQ(window.progressPosition, 7);
  EXPECT_GT(window.progressUpdates, 0);
  EXPECT_LT(window.progressUpdates, 3 * rows / 10);
}

}  // namespace
