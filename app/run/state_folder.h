#pragma once
// The folder of the program's state: the journal, the run locks and the import's records.

#include <string>

struct WebSettings;

/// The folder of the journal and the run locks: "$XDG_STATE_HOME/lunvera", or "$HOME/.local/state/lunvera" when
/// XDG_STATE_HOME is unset or not absolute. Created (owner-only) when missing. Throws AppError::fileCreate.
std::string stateDirectory();
/// stateDirectory() + "/journal.tsv"; the path even when the folder cannot be made (appending then fails).
std::string journalPath();
/// Where journalPath() is, as the help names it: "$XDG_STATE_HOME/lunvera/journal.tsv
/// (~/.local/state/lunvera/journal.tsv)" (folderInWords).
std::string journalPathInWords();
/// The path, without an extension, of the state files of school `ico` on one web database:
/// "<stateDirectory()>/<ico>-<textHash of the host in lower case, the port and the database>". Another name or
/// address of the same server gives another stem. Throws AppError::fileCreate when the folder cannot be made.
std::string schoolStateStem(const std::string& ico, const WebSettings& web);
/// The path, without an extension, of the change import's record of school `ico` on the web database named
/// `web.database`: "<stateDirectory()>/<ico>-import-<textHash of the database name>". It is keyed by the data, not by
/// the way to the server: every name, address and port of one server finds the same record (the record is checked
/// against both databases before anything it names is trusted). Throws AppError::fileCreate when the folder cannot
/// be made.
std::string importRecordStem(const std::string& ico, const WebSettings& web);
