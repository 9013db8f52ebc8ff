#pragma once
// Writing values into SQL text. No statement carries a parameter marker: every value is a literal.

#include <string>
#include <string_view>

/// A text literal for the web database (MySQL): single quotes around the text, every inner single quote doubled,
/// and the characters MySQL reads specially inside a quoted literal escaped (backslash as \\, NUL as \0), so
/// the value arrives exactly as it was and can never end the literal early. O'Neil -> 'O''Neil'.
std::string webText(std::string_view text);

/// A text literal for the canteen database (SQL Server): single quotes around the text, every inner single
/// quote doubled; nothing else changes (SQL Server has no backslash escapes). O'Neil -> 'O''Neil'.
/// A byte the statement cannot carry (NUL, and 0x81, 0x83, 0x88, 0x90, 0x98, undefined in Windows-1250) is
/// joined in as CHAR(n), which the server reads back as that byte: a<NUL>b -> 'a'+CHAR(0)+'b'.
std::string canteenText(std::string_view text);
