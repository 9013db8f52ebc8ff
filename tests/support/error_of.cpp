#include "support/error_of.h"

#include "base/error.h"

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AppError& e) {
    return e.message();
  }
  return "(no error)";
}
