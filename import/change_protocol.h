#pragma once
// The change protocol "izmeny.txt": the school's unread sign-offs and sign-ons counted per day, meal and group,
// and a summary that nets them per order value, written before the changes go to the canteen database.

#include <string>

#include "base/date_time.h"

class Query;
class ScriptRunner;

/// The protocol's file name in the working directory.
inline constexpr const char* kChangeProtocolFile = "izmeny.txt";

/// Builds the protocol from the web database and saves it as "izmeny.txt" in `folder` ("" the working directory,
/// else a folder ending with "/") (Windows-1250,
/// CR LF after every line, overwritten when it exists). Runs the sign-off and sign-on queries on `ZQuery1`,
/// rebuilds the summary table "tmp<ico>" through `ZSQLProcessor1` and reads it back; leaves `ZQuery1` open on the
/// summary query and the script of `ZSQLProcessor1` empty. The date-time line at the end is taken from localNow().
/// REQUIRES: `ico` is the school ICO (digits only: it is also part of the summary table's name).
/// Throws AppError when a statement fails (no file is written then) or when the file cannot be written.
void saveChangeProtocol(const std::string& ico, Query& ZQuery1, ScriptRunner& ZSQLProcessor1,
                        const std::string& folder = "");

/// Appends `text` (Windows-1250, lines separated by "\n") to the protocol file in `folder` ("" for the working
/// folder) after an empty line, CR LF after every line. Throws AppError when the file cannot be read or written.
void appendToChangeProtocol(const std::string& text, const std::string& folder = "");

/// The protocol's last line: the short date "d.m.yyyy", a blank and the long time "h:nn:ss" (the program's fixed
/// Czech regional forms, 5.3.2012 9:05:07); the blank and the time are left out at exactly 00:00:00.
std::string protocolDateTimeLine(DateTime now);
