#pragma once
// How tests see errors: the message an action throws, and the error boxes the windows would show.

#include <functional>
#include <string>
#include <vector>

/// The message of the AppError the action throws, or "(no error)" when it throws none.
std::string errorOf(const std::function<void()>& action);

/// The cause the AppError the action throws carries, named in lower case ("unreachable", "login refused",
/// "timed out", "statement", "unknown"), or "(no error)" when it throws none.
std::string errorCauseOf(const std::function<void()>& action);

/// While it lives, the windows' error boxes are recorded instead of shown (one recorder at a time).
class ErrorBoxRecorder {
 public:
  ErrorBoxRecorder();
  ~ErrorBoxRecorder();
  ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
  ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

  /// The texts of the boxes shown since it was made, oldest first.
  const std::vector<std::string>& shown() const;
  void clear();
};
