#pragma once
// What the trace files ask of the operating system beyond trace_file.h (trace_file_<system>.cpp).

#include <functional>
#include <string>
#include <vector>

/// The whole file as bytes. Throws AppError::fileOpen when it cannot be read.
std::string readFileBytes(const std::string& fileName);

/// Hands the lines, each followed by CR LF, to `write` in pieces of about 64 KB (a trace file of an upload is
/// megabytes long); stops at the first piece `write` fails on and returns false.
bool writeLines(const std::vector<std::string>& lines, const std::function<bool(const std::string& bytes)>& write);
