#pragma once
// The journal the office reads after the fact: every transfer run, from the window or the command line, appends
// one record per stage and one for the whole run to journalPath(). The file is UTF-8 text, one record a line,
// the fields separated by tabs (tabs, line breaks and backslashes inside a field written as \t, \n, \r, \\),
// a header line first; it and its folder are readable by their owner only. No password ever reaches it.

#include <string>
#include <vector>

#include "shell/shell.h"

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
};

/// The folder of the journal and the run locks: "$XDG_STATE_HOME/lunvera", or "$HOME/.local/state/lunvera" when
/// XDG_STATE_HOME is unset or not absolute. Created (owner-only) when missing. Throws AppError::fileCreate.
std::string stateDirectory();
/// stateDirectory() + "/journal.tsv"; the path even when the folder cannot be made (appending then fails).
std::string journalPath();

/// Appends the record as one line (the header first when the file is new or empty), mode 0600.
/// Throws AppError::fileCreate when the file cannot be written.
void appendJournal(const std::string& path, const JournalRecord& record);
/// Every record of the file in order; a missing file gives none, lines that are not records are skipped.
std::vector<JournalRecord> readJournal(const std::string& path);
/// The last `lastRuns` runs of `records` as a table for people: one line per run (start, end, ICO, operation,
/// rows, result, error), its stages indented under it; a run without its own record (ended by a crash or a kill)
/// shows "nedokončeno". UTF-8, each line ended by "\n".
std::string journalTable(const std::vector<JournalRecord>& records, int lastRuns);

/// `text` with every non-empty secret replaced by "***" and the quoted statement text that MySQL adds to an error
/// ("... near 'HESLO=...' at line 1") cut out, since it may quote a diner's password.
std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets);

/// A Shell that passes every call on to `inner` and keeps the run's journal: the stages it is told of, their
/// rows, and the first error box. finish() writes the records.
class JournaledShell : public Shell {
 public:
  /// `operation` as JournalRecord::operation; `secrets` are removed from every error text (Windows-1250).
  JournaledShell(Shell& inner, std::string path, std::string ico, std::string operation,
                 std::vector<std::string> secrets);

  /// Ends the run: writes the current stage's record and the run's record. `error` (Windows-1250) is the text of
  /// the error that ended the run, empty when it ran to its end; an error box shown during the run counts as
  /// its error. Returns the run's result ("hotovo", "chyba", "odmítnuto"). A journal that cannot be written
  /// does not fail the run: the reason is returned in `journalError` (UTF-8) instead.
  std::string finish(const std::string& error, std::string* journalError = nullptr);

  std::string schoolIco() const override { return inner_.schoolIco(); }
  void setButtonEnabled(int button, bool enabled) override { inner_.setButtonEnabled(button, enabled); }
  void setButtonVisible(int button, bool visible) override { inner_.setButtonVisible(button, visible); }
  void setStatus(const std::string& text) override { inner_.setStatus(text); }
  void setProgressVisible(bool visible) override { inner_.setProgressVisible(visible); }
  void setProgressMinimum(int minimum) override { inner_.setProgressMinimum(minimum); }
  void setProgressMaximum(int maximum) override { inner_.setProgressMaximum(maximum); }
  void setProgressPosition(int position) override { inner_.setProgressPosition(position); }
  void processMessages() override { inner_.processMessages(); }
  BoxAnswer messageBox(BoxKind kind, const std::string& text) override;
  void dotaz(const std::string& text, DotazIcon icon) override { inner_.dotaz(text, icon); }
  void showWorking(const std::string& text) override { inner_.showWorking(text); }
  void hideWorking() override { inner_.hideWorking(); }
  void freeWorking() override { inner_.freeWorking(); }
  bool startProgram(const std::string& commandLine, bool hidden, bool wait) override {
    return inner_.startProgram(commandLine, hidden, wait);
  }
  void terminateApplication() override { inner_.terminateApplication(); }
  void beginStage(const std::string& name) override;
  void stageRows(int rows) override;

 private:
  void closeStage(const std::string& result, const std::string& error);

  Shell& inner_;
  std::string path_;
  JournalRecord run_;
  JournalRecord stage_;  // the open stage (stage_.stage empty: none)
  std::vector<std::string> secrets_;
  std::string boxError_;  // Windows-1250
  std::string writeError_;
};
