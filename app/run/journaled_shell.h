#pragma once
// The Shell of a journaled run: it passes every call on and writes the run's records to the journal.

#include <string>
#include <vector>

#include "app/run/journal_file.h"
#include "app/run/transfer_outcome.h"
#include "shell/forwarding_shell.h"

/// The journal's result word of an outcome: "hotovo", "chyba", "odmítnuto".
const char* journalResult(TransferOutcome outcome);

/// A Shell that passes every call on to `inner` and keeps the run's journal: the stages it is told of, their
/// rows, and the first error box. finish() writes the records.
class JournaledShell : public ForwardingShell {
 public:
  /// `operation` as JournalRecord::operation; `secrets` are removed from every error text (Windows-1250).
  JournaledShell(Shell& inner, std::string path, std::string ico, std::string operation,
                 std::vector<std::string> secrets);

  /// Ends the run: writes the current stage's record and the run's record. `outcome` is how the run ended
  /// (Failed when an error ended it), `error` (Windows-1250) the text of that error, empty when none did; an
  /// error box shown during the run counts as its error and fails a run that would otherwise be done. Returns the
  /// outcome written. A journal that cannot be written does not fail the run: the reason is returned in
  /// `journalError` (UTF-8) instead.
  TransferOutcome finish(TransferOutcome outcome, const std::string& error, std::string* journalError = nullptr);

  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override;
  void beginStage(const std::string& name) override;
  void stageRows(int rows) override;
  void keptFile(const std::string& path) override;

 private:
  void closeStage(const std::string& result, const std::string& error);

  std::string path_;
  JournalRecord run_;
  JournalRecord stage_;  // the open stage (stage_.stage empty: none)
  std::vector<std::string> secrets_;
  std::string boxError_;  // Windows-1250
  std::string writeError_;
};
