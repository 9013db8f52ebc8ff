/*
 * Turns an AppError thrown by an action into text, either its message or its cause named in words;
 * other exceptions pass through. ErrorBoxRecorder installs `record` as the error box handler, so
 * box texts collect in one function-static list until the recorder is destroyed and the handler is
 * reset to null.
 */
#include "support/error_of.h"

#include "app/window/error_box.h"
#include "base/error.h"

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AppError& e) {
    return e.message();
  }
  return "(no error)";
}

std::string errorCauseOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AppError& e) {
    switch (e.cause()) {
      case ErrorCause::Unreachable:
        return "unreachable";
      case ErrorCause::LoginRefused:
        return "login refused";
      case ErrorCause::TimedOut:
        return "timed out";
      case ErrorCause::Statement:
        return "statement";
      case ErrorCause::Unknown:
        // Unknown falls through to the shared "unknown" return, as does a cause value with no
        // case.
        break;
    }
    return "unknown";
  }
  return "(no error)";
}

namespace {
// A function-local static, so the list exists before any recorder and all recorders share it.
std::vector<std::string>& recorded() {
  static std::vector<std::string> texts;
  return texts;
}
void record(const std::string& text) { recorded().push_back(text); }
}  // namespace

ErrorBoxRecorder::ErrorBoxRecorder() {
  // Starts empty, so shown() holds only boxes since this recorder was made.
  recorded().clear();
  setErrorBoxHandler(&record);
}

ErrorBoxRecorder::~ErrorBoxRecorder() { setErrorBoxHandler(nullptr); }

const std::vector<std::string>& ErrorBoxRecorder::shown() const { return recorded(); }

void ErrorBoxRecorder::clear() { recorded().clear(); }
