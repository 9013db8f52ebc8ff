// The shell an operation thread talks to: every call reaches the window's shell in the order made; a row loop
// thinned at its source (RowProgress) sends few positions, and the last one shows.
#include "app/window/queued_shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/row_progress.h"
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

// Runs `operation` on a worker thread while this thread, the window's, handles the calls it queues; returns when
// the worker has ended and every queued call has run.
void runOnWorker(const std::function<void()>& operation) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    operation();
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  worker.join();
  QCoreApplication::processEvents();
}

TEST(QueuedShell, ThinnedRowPositionsKeepTheOrderAndTheLastShows) {
  PositionRecordingShell window;
  QObject windowObject;
  QueuedShell shell(window, &windowObject);
  std::vector<int> lastOfStage;
  const int rows = 20000;
  runOnWorker([&] {
    for (int stage = 1; stage <= 2; ++stage) {
      shell.setStatus("stage " + std::to_string(stage));
      shell.setProgressMaximum(stage * rows);
      RowProgress progress;
      progress.start(stage * rows);
      for (int row = 1; row <= stage * rows; ++row)
        if (progress.shows(row)) {
          shell.setProgressPosition(row);
          if (row == stage * rows) lastOfStage.push_back(row);
        }
      shell.setStatus("stage " + std::to_string(stage) + " sent");
    }
    shell.setProgressPosition(7);
  });

  EXPECT_EQ(window.eventText(),
            "status: stage 1\nprogress maximum 20000\nstatus: stage 1 sent\n"
            "status: stage 2\nprogress maximum 40000\nstatus: stage 2 sent\n");
  EXPECT_EQ(window.progressPosition, 7);
  EXPECT_EQ(lastOfStage, (std::vector<int>{rows, 2 * rows})) << "each stage's last row is sent";
  // Each stage sends at most one position per step of its range, its last row and the final 7.
  EXPECT_GT(window.progressUpdates, 2 * RowProgress::kSteps - 2);
  EXPECT_LE(window.progressUpdates, 2 * (RowProgress::kSteps + 2) + 1);
}

// Every call of a worker reaches the window in the order made, stages and the fixed messages' ids included.
TEST(QueuedShell, EveryCallReachesTheWindowInOrder) {
  class StageRecordingShell : public RecordingShell {
   public:
    void showStatus(const std::string& text, OperatorMessage message) override {
      RecordingShell::showStatus(text, message);
      if (message != OperatorMessage::Other) events.push_back("fixed message");
    }
    void beginStage(const std::string& name) override { events.push_back("stage " + name); }
    void stageRows(int rows) override { events.push_back("rows " + std::to_string(rows)); }
  } window;
  QObject windowObject;
  QueuedShell shell(window, &windowObject);
  window.answers = {BoxAnswer::Yes};
  BoxAnswer answer = BoxAnswer::No;
  runOnWorker([&] {
    shell.setButtonEnabled(Button::Upload, false);
    shell.beginStage("uhrady");
    shell.stageRows(3);
    shell.setStatus(OperatorMessage::Sending, "stage");
    answer = shell.messageBox(BoxKind::Confirmation, "?");
    shell.showProtocol("izmeny.txt");
    shell.setProgressVisible(true);
  });

  EXPECT_EQ(window.eventText(),
            "Button2 disabled\nstage uhrady\nrows 3\nstatus: stage - odesílám data\nfixed message\n"
            "box confirmation: ?\nprotocol shown: izmeny.txt\nprogress shown\n");
  EXPECT_EQ(answer, BoxAnswer::Yes);
}

}  // namespace
