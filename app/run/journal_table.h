#pragma once
// The journal as a table for people ("lunvera journal").

#include <string>
#include <vector>

#include "app/run/journal_file.h"

/// The last `lastRuns` runs of `records` as a table for people that fits an 80-column console: one line per run
/// (start, end as the time of day with "+N" when it fell N days later, ICO, operation, rows, result), its stages
/// indented under it, and an error text on lines of its own under the line it belongs to, wrapped between words
/// (a run's error once: under the stage that ended with it, if any). A run without its own record (ended by a
/// crash or a kill) shows "nedokončeno". UTF-8, each line ended by "\n", none over 79 characters as long as no
/// field's own text is.
std::string journalTable(const std::vector<JournalRecord>& records, int lastRuns);
