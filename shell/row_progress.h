#pragma once
// How often a row position reaches a Shell: the one place that thins progress, at its source. A bar shows at most
// kSteps distinct positions of a range, so the rows between them are not sent at all.

#include <climits>

class RowProgress {
 public:
  /// At most about this many positions of one range reach the shell (more than a bar has pixels).
  static constexpr int kSteps = 500;

  /// A new range up to `maximum` starts: its next position is shown whatever it is.
  void start(int maximum) {
    maximum_ = maximum;
    shown_ = kNone;
  }

  /// Whether `position` reaches the shell: the first of a range, the maximum, one that goes back, and one at least
  /// maximum/kSteps past the last shown.
  bool shows(int position) {
    const int step = maximum_ / kSteps > 1 ? maximum_ / kSteps : 1;
    if (shown_ != kNone && position != maximum_ && position > shown_ && position - shown_ < step) return false;
    shown_ = position;
    return true;
  }

 private:
  static constexpr int kNone = INT_MIN;
  int maximum_ = 0;
  int shown_ = kNone;
};
