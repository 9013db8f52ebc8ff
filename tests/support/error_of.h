#pragma once

#include <functional>
#include <string>

/// The message of the AppError the action throws, or "(no error)" when it throws none.
std::string errorOf(const std::function<void()>& action);
