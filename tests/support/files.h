#pragma once
// Small file helpers the tests share.

#include <string>

/// The whole file as bytes; "" when it cannot be read.
std::string readFile(const std::string& path);

/// The names in a folder, sorted, each followed by a blank: shows what a run left behind.
std::string listing(const std::string& dir);
