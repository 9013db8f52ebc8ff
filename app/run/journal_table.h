#pragma once
// The journal as a table for people ("lunvera journal").

#include <string>
#include <vector>

#include "app/run/journal_file.h"

/// The last `lastRuns` runs of `records` as a table for people: one line per run (start, end, ICO, operation,
/// rows, result, error), its stages indented under it; a run without its own record (ended by a crash or a kill)
/// shows "nedokončeno". UTF-8, each line ended by "\n".
std::string journalTable(const std::vector<JournalRecord>& records, int lastRuns);
