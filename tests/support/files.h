#pragma once
// Small file and text helpers the tests share.

#include <string>
#include <string_view>
#include <vector>

/// The whole file as bytes; "" when it cannot be read.
std::string readFile(const std::string& path);

/// The names in a folder, sorted, each followed by a blank: shows what a run left behind.
std::string listing(const std::string& dir);

/// Each line followed by "\n": statements or rows rendered as one text to compare at once.
std::string joinLines(const std::vector<std::string>& lines);
/// The parts with `separator` between them.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);
/// Each part in square brackets ("[a][b]"), so blanks at the ends of a part show.
std::string bracketed(const std::vector<std::string>& parts);
