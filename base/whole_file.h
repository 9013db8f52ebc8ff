#pragma once
// Reading a file whole, as bytes or as lines. Names are passed as the program holds them (see nativePath: on
// Windows they reach the system through UTF-16); the bytes come back as they stand, nothing converted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The whole file `path` as bytes; nullopt when it cannot be opened or read (a folder included), with the
/// system's error number (errno) in `*error` when one is given.
std::optional<std::string> tryReadWholeFile(const std::string& path, int* error = nullptr);

/// The whole file as bytes. Throws AppError::fileOpen when it cannot be read.
std::string readWholeFile(const std::string& path);

/// `text` cut into lines: CR, LF and CR LF each end a line; a final line without an ending counts, an empty text
/// gives no lines.
std::vector<std::string> splitLines(std::string_view text);

/// The file cut into lines by splitLines. Throws AppError::fileOpen when it cannot be read.
std::vector<std::string> loadLines(const std::string& path);
