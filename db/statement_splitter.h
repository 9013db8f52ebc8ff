#pragma once
// Cutting a script into statements at ";" the way each database's script runner does.

#include <string>
#include <string_view>
#include <vector>

enum class Dialect {
  Web,      // MySQL: '..' ".." `..` quote, a backslash inside quotes takes the next character, -- /* */ and # comments
  Canteen,  // SQL Server: '..' ".." quote, [..] encloses a name, -- and /* */ comments
};

/// Splits a script (lines already joined, each followed by CR LF) at every ";" outside quoted text and comments.
/// Each statement comes without its ";" and without leading and trailing blanks and line breaks; empty statements
/// are dropped; non-blank text after the last ";" is the final statement. A doubled quote character inside quoted
/// text stands for itself. Linear in the length of the script.
std::vector<std::string> splitStatements(std::string_view script, Dialect dialect);

/// Whether `statement` holds a comment (by the rules above) outside quoted text. Such a statement is sent in a
/// request of its own: joined to the next one, its comment could swallow the ";" between them.
bool hasComment(std::string_view statement, Dialect dialect);
