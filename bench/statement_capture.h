#pragma once
// Turns what the servers logged of one operation into scripts their own command-line clients replay: the
// benchmark's floor is the time those clients need for exactly the same requests.

#include <cstddef>
#include <string>

struct WebSettings;

/// Sizes of the captured requests, in the bytes the program sent (Windows-1250).
struct CaptureSummary {
  size_t statements = 0;
  size_t bytes = 0;
  size_t largest = 0;
};

/// Ends each web statement in the replay script; the `mariadb` client is told to cut there.
inline constexpr const char* webDelimiter = "$$lunvera$$";

/// Writes the statements of the web connection `threadId`, read from mysql.general_log through `server` (a login
/// that may read the mysql schema), as a script for `mariadb --delimiter=<webDelimiter> --binary-mode`, in the
/// order sent. Throws std::runtime_error when a statement may have been cut by the log (as long as its argument
/// column allows; scripts/bench.sh widens it to LONGTEXT) or the script cannot be written.
CaptureSummary captureWebStatements(const WebSettings& server, unsigned long threadId, const std::string& outPath);

/// Writes every batch of a tds-test-server --log file as a script for bsqldb (each batch followed by a line
/// "go"), in UTF-8 as logged. Throws std::runtime_error when the log cannot be read or parsed.
CaptureSummary captureCanteenBatches(const std::string& logPath, const std::string& outPath);
