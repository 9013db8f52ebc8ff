#pragma once
// Trace files: SQL lines saved under a fixed name in the working directory, in Windows-1250 with CR LF after
// every line, replaced when they exist, readable and writable by the owner only (they can hold passwords).

#include <string>
#include <vector>

/// Writes the lines, each followed by CR LF, into a new owner-only file in the same folder and renames it over
/// fileName. Throws AppError::fileCreate when the file cannot be written or replaced; the old file, if any,
/// then keeps its content (also its mode and owner).
void saveLines(const std::vector<std::string>& lines, const std::string& fileName);

/// Reads a file that saveLines wrote: only CR LF ends a line, so a lone CR or LF inside a line (a text value's
/// line break) stays in it and the lines joined by CR LF give back the saved text byte for byte; a final line
/// without an ending counts. Throws AppError::fileOpen when the file cannot be read.
std::vector<std::string> loadSavedLines(const std::string& fileName);

/// Deletes the file; a missing file is not an error.
void deleteFile(const std::string& fileName);
