#pragma once
// The journal the office reads after the fact: every transfer run, from the window or the command line, appends
// one record per stage and one for the whole run to journalPath(). The file is UTF-8 text, one record a line,
// the fields separated by tabs (tabs, line breaks and backslashes inside a field written as \t, \n, \r, \\),
// a header line first; it and its folder are readable by their owner only. No password ever reaches it.

#include <string>
#include <vector>

/// One line of the journal.
struct JournalRecord {
  std::string run;         // the run's id ("yyyymmddhhnnss-pid"), shared by its stage records
  std::string start, end;  // local time "yyyy-mm-dd hh:nn:ss"
  std::string ico;         // the school
  std::string operation;   // "import", "upload", "sync", with " --dry-run" for a preview
  std::string stage;       // the stage's name; empty on the run's own record
  long rows = 0;           // rows the stage took from its source; on the run's record, the sum over its stages
  std::string result;      // "hotovo", "chyba", or "odmítnuto" (upload refused: unread changes on the web)
  std::string error;       // the error text (UTF-8) for "chyba" and "odmítnuto"
  std::string file;        // a file the stage kept for the office (the change protocol's dated copy), full path
};

/// Appends the record as one line (the header first when the file is new or empty), mode 0600.
/// Throws AppError::fileCreate when the file cannot be written.
void appendJournal(const std::string& path, const JournalRecord& record);
/// Every record of the file in order; a missing file gives none, lines that are not records are skipped. Records
/// written before the field `file` was added read with it empty.
std::vector<JournalRecord> readJournal(const std::string& path);
