#pragma once
// The program's title, which the windows and boxes carry.

#include <string>

/// The program file's name up to its first full stop, every letter after the first in lower case ("lunvera.exe"
/// -> "lunvera", "LUNVERA" -> "Lunvera").
std::string applicationTitle(const std::string& programFileName);
