#pragma once
// The one transfer run of the window and the command line: checks the settings, takes the school's RunLock,
// journals the run, takes the school's lock on the web and runs the import, the upload or both; how it ended comes
// back as a TransferOutcome, never as a text.

#include <functional>
#include <string>
#include <utility>

#include "app/run/program_settings.h"
#include "app/run/transfer_outcome.h"
#include "shell/run_context.h"
#include "shell/shell.h"

struct Components;

/// Which operations a transfer runs, in this order.
enum class TransferOperations { Import, Upload, ImportThenUpload };

/// What one transfer runs on.
struct TransferSetup {
  TransferSetup(const ProgramSettings& settings, std::string operation, TransferOperations operations)
      : settings(settings), operation(std::move(operation)), operations(operations) {}

  /// The settings as read at the click, checked before anything runs (ICO, both passwords). Their path names the
  /// run lock, and the hint under an error names it; their passwords are cut from every error text.
  const ProgramSettings& settings;
  /// The journal's operation ("import", "upload", "sync", with " --dry-run" for a preview).
  std::string operation;
  TransferOperations operations;
  /// Folder of the protocol and the trace files: "" the working directory, else a folder ending with "/".
  std::string fileFolder;
  /// Whether the import keeps its record of the school (importRecordStem); a preview keeps none.
  bool keepsRecord = true;
  /// Closes both connections when the operations end, before the web lock is let go (its session's end lets it
  /// go): the command line's connections serve one run.
  bool closeAtEnd = false;
  /// Runs once the web lock is held, before the first operation (a preview starts recording here); may be empty.
  std::function<void()> onLocked;
  /// Told each operation's name ("import", "upload") as it begins; may be empty.
  std::function<void(const std::string& operation)> onOperation;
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

/// How a room runs the database work: the window on its operation thread, the command line in place. It returns
/// when the work has ended and rethrows what the work threw.
using WorkRunner = std::function<void(const std::function<void()>& work)>;

/// Gives `c` the connection settings of `settings`: a connection whose settings changed is closed and takes them
/// at its next opening; one whose settings are the same stays as it is (open or not).
void applyConnectionSettings(Components& c, const ProgramSettings& settings);

/// Runs one transfer: journals it in journalPath() as setup.operation, checks the settings and takes the RunLock;
/// then, through `runWork`, applies the connection settings to `c`, takes the school's WebRunLock on
/// `c.ZConnection1` and runs the operations with `shell` wrapped by the journal, each with the RunContext of the
/// settings (their ICO and path, setup.fileFolder, the school's record unless !setup.keepsRecord). The outcome is
/// Refused when the upload refused, Done when all ran to their end. Errors of every step are caught and returned.
TransferEnd runTransfer(Shell& shell, Components& c, const TransferSetup& setup, const WorkRunner& runWork);
