#pragma once
// The texts of an error as the operator reads them, in the error box or on standard error.

#include <string>

/// The text shown: the message with a full stop appended when its last character (as an unsigned byte) sorts
/// after "."; an empty message stays empty.
std::string errorBoxText(const std::string& message);

/// The error box's whole text: the headline (what happened, in Czech) on a line of its own when there is one, then
/// errorBoxText(message), then the hint on a line of its own when there is one.
std::string errorBoxText(const std::string& message, const std::string& hint, const std::string& headline = "");
