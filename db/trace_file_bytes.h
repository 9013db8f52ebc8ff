#pragma once
// What the trace files ask of the operating system beyond trace_file.h (trace_file_<system>.cpp).

#include <string>

/// The whole file as bytes. Throws AppError::fileOpen when it cannot be read.
std::string readFileBytes(const std::string& fileName);
