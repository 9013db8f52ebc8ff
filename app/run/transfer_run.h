#pragma once
// The one transfer run of the window and the command line: checks the settings, takes the school's RunLock,
// journals the run and runs its body; how it ended comes back as a TransferOutcome, never as a text.

#include <functional>
#include <string>
#include <vector>

#include "app/run/program_settings.h"
#include "app/run/transfer_outcome.h"
#include "shell/shell.h"

/// What one transfer runs on.
struct TransferSetup {
  /// The settings as read, checked before anything runs (ICO, both passwords).
  const ProgramSettings& settings;
  /// The settings file's full path: it names the run lock, and the hint under an error names it.
  std::string settingsPath;
  /// The journal's operation ("import", "upload", "sync", with " --dry-run" for a preview).
  std::string operation;
  /// Texts cut from every error text in the journal and in the returned error (the passwords, Windows-1250).
  std::vector<std::string> secrets;
};

/// How the run ended and what to tell of it.
struct TransferEnd {
  TransferOutcome outcome = TransferOutcome::Done;
  /// The message of the error that ended the run (Windows-1250), as the operator sees it; empty when none ended it
  /// (an error box shown during the run is not repeated here).
  std::string error;
  /// The Czech hint of what to check for that error (errorHint), possibly empty.
  std::string hint;
  /// The Czech line above it that says what happened (errorHeadline), possibly empty.
  std::string headline;
  /// Why the journal could not be written (UTF-8); empty when it was.
  std::string journalError;
};

/// The body of a transfer: runs the operations on the journaled shell it is given and returns Refused when the
/// upload refused, Done otherwise; an error it throws ends the run.
using TransferBody = std::function<TransferOutcome(Shell& shell)>;

/// Runs one transfer: journals it in journalPath() as setup.operation, checks the settings, takes the RunLock and
/// runs `body` with `shell` wrapped by the journal. Errors of every step are caught and returned.
TransferEnd runTransfer(Shell& shell, const TransferSetup& setup, const TransferBody& body);
