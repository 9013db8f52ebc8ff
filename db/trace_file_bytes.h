#pragma once
// What the trace files' system sides (trace_file_<system>.cpp) share beyond trace_file.h.

#include <functional>
#include <string>
#include <vector>

/// Hands the lines, each followed by CR LF, to `write` in pieces of about 64 KB (a trace file of an upload is
/// megabytes long); stops at the first piece `write` fails on and returns false.
bool writeLines(const std::vector<std::string>& lines, const std::function<bool(const std::string& bytes)>& write);
