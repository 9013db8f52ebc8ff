#pragma once
// Turns what the servers logged of one operation into scripts their own command-line clients replay: the
// benchmark's floors are the times those clients need for exactly the same statements.

#include <cstddef>
#include <string>

struct WebSettings;

/// Sizes of what one operation sent, in the bytes the program sent (Windows-1250).
struct CaptureSummary {
  size_t requests = 0;    // as the server received them (a multi-statement request or a batch is one)
  size_t statements = 0;  // the requests cut back into statements
  size_t bytes = 0;
  size_t largest = 0;  // the largest request
};

/// Ends each web request in the replay scripts; the `mariadb` client is told to cut there.
inline constexpr const char* webDelimiter = "$$lunvera$$";

/// Reads the requests of the web connection `threadId` from mysql.general_log through `server` (a login that
/// may read the mysql schema), cuts them back into statements and writes two scripts for
/// `mariadb --delimiter=<webDelimiter> --binary-mode`, in the order sent: `outPath` with one request per
/// statement, and `outPath` + ".scripts" with the statements that return no rows joined by ";" into as few
/// requests as the server's packet limit allows (a query, or a statement with a comment, alone). Throws
/// std::runtime_error when a request may have been cut by the log (as long as its argument column allows;
/// scripts/bench.sh widens it to LONGTEXT) or a script cannot be written.
CaptureSummary captureWebStatements(const WebSettings& server, unsigned long threadId, const std::string& outPath);

/// Reads the batches of a tds-test-server --log file, cuts them back into statements (leaving out the
/// "SET XACT_ABORT ON" that opens a batch of several) and writes two scripts for bsqldb (each batch followed by
/// a line "go"), in UTF-8 as logged: `outPath` with one batch per statement, `outPath` + ".scripts" with the
/// statements that return no rows joined into one batch. Throws std::runtime_error when the log cannot be read
/// or parsed.
CaptureSummary captureCanteenBatches(const std::string& logPath, const std::string& outPath);
