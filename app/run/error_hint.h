#pragma once
// The Czech lines the error box and the command line show around an error's own message: above it what happened
// (for a database error: which database, where, and whether it could not be reached, refused the login, did not
// answer in time or refused a statement), below it what to do: the keys of the settings file that point at it,
// or to try again later, or whom to ask; for a file error the folder (or the file) and that the program must be
// allowed to write (or read) it.

#include <string>

#include "base/error.h"

/// What happened, for a database error: one Czech line in Windows-1250 ending with a full stop; "" for other
/// errors, whose message says it (file, list and settings errors).
std::string errorHeadline(const AppError& error);

/// The hint for `error` in Windows-1250; a path in it (the settings file, a file or folder) stands on a line of
/// its own in the platform's separators, so that a box never breaks it; "" for an error without an origin (list errors,
/// settings errors, whose message says it all). `settingsFile` is the settings file's full path as the operating
/// system gives it (UTF-8).
std::string errorHint(const AppError& error, const std::string& settingsFile);
