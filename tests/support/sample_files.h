#pragma once
// The sample school's two databases as SQL files, and query results made comparable whatever their row order.

#include <string>

class TdsServer;
class WebDb;

/// The small sample school as the program sample-school writes it: the web's and the canteen's SQL.
struct SampleFiles {
  std::string web, canteen;
};

/// Runs sample-school --size small into a temporary folder and reads both files. Throws when it fails.
SampleFiles sampleSchool();

/// The lines of `rows` sorted, each ending with a line feed: a query's rows without regard to their order.
std::string sortedRows(const std::string& rows);

/// The sample school's end state after a transfer, comparable between runs: its rows of the uploaded web tables and
/// the canteen's imported changes (whatever their order), and how many canteen diners are still due for upload.
std::string sampleSchoolEndState(WebDb& web, TdsServer& canteen);
