#pragma once
// The folder of the program's state: the journal and the run locks.

#include <string>

/// The folder of the journal and the run locks: "$XDG_STATE_HOME/lunvera", or "$HOME/.local/state/lunvera" when
/// XDG_STATE_HOME is unset or not absolute. Created (owner-only) when missing. Throws AppError::fileCreate.
std::string stateDirectory();
/// stateDirectory() + "/journal.tsv"; the path even when the folder cannot be made (appending then fails).
std::string journalPath();
/// Where journalPath() is, as the help names it: "$XDG_STATE_HOME/lunvera/journal.tsv
/// (~/.local/state/lunvera/journal.tsv)" (folderInWords).
std::string journalPathInWords();
