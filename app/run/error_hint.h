#pragma once
// The Czech line shown under an error's own message that tells the operator what to check: for a database error
// which database, its host and port, and the keys of the settings file that point at it; for a file error the
// folder (or the file) and that the program must be allowed to write (or read) it.

#include <string>

#include "base/error.h"

/// The hint for `error` in Windows-1250, one line ending with a full stop; "" for an error without an origin
/// (list errors, settings errors, whose message says it all). `settingsFile` is the settings file's full path as
/// the operating system gives it (UTF-8).
std::string errorHint(const AppError& error, const std::string& settingsFile);
