/*
 * Runs one transfer: a journal wraps the shell, the settings are checked, the local RunLock is
 * taken, then the work runner applies the connection settings and runs the operations under the
 * web lock. Each AppError or std::exception becomes a TransferEnd, and the journal's finish gives
 * the outcome returned.
 */
#include "app/run/transfer_run.h"

#include <exception>

#include "app/run/error_hint.h"
#include "app/run/journaled_shell.h"
#include "app/run/run_lock.h"
#include "app/run/state_folder.h"
#include "base/error.h"
#include "db/components.h"
#include "db/web_run_lock.h"
#include "import/change_import.h"
#include "upload/upload_run.h"

namespace {

// Swallows close errors so that closing during unwinding cannot throw out of a destructor.
void closeQuietly(Connection& connection) {
  try {
    connection.close();
  } catch (const std::exception&) {
    // The run's outcome is decided; a failing close has nothing to add.
  }
}

// Closes both connections when it goes out of scope, whether the operations ended or threw.
class ClosingAtEnd {
 public:
  // A null pointer marks a guard that closes nothing.
  ClosingAtEnd(Components& c, bool close) : c_(close ? &c : nullptr) {}
  ~ClosingAtEnd() {
    if (c_ == nullptr) return;
    closeQuietly(c_->ZConnection1);
    closeQuietly(c_->ZConnection22);
  }
  ClosingAtEnd(const ClosingAtEnd&) = delete;
  ClosingAtEnd& operator=(const ClosingAtEnd&) = delete;

 private:
  Components* c_;
};

// The operations under the school's web lock; Refused when the upload refused.
TransferOutcome runOperations(Shell& shell, Components& c, const TransferSetup& setup, const RunContext& context) {
  const WebRunLock webLock(c.ZConnection1, context.ico);
  // Declared after webLock so that it is destroyed first: the connections close while the web lock
  // is still held.
  const ClosingAtEnd closing(c, setup.closeAtEnd);
  if (setup.onLocked) setup.onLocked();
  const auto begin = [&setup](const std::string& operation) {
    if (setup.onOperation) setup.onOperation(operation);
  };
  // Import runs for Import and ImportThenUpload; Import alone returns before the upload.
  if (setup.operations != TransferOperations::Upload) {
    begin("import");
    changeImport(shell, c, context);
  }
  if (setup.operations == TransferOperations::Import) return TransferOutcome::Done;
  begin("upload");
  return uploadRun(shell, c, context) == UploadResult::Refused ? TransferOutcome::Refused : TransferOutcome::Done;
}

}  // namespace

void applyConnectionSettings(Components& c, const ProgramSettings& settings) {
  // Only changed settings are applied, so an open connection whose settings are unchanged stays
  // open between runs.
  if (c.ZConnection1.settings() != settings.web) c.ZConnection1.setSettings(settings.web);
  if (c.ZConnection22.settings() != settings.canteen) c.ZConnection22.setSettings(settings.canteen);
}

TransferEnd runTransfer(Shell& shell, Components& c, const TransferSetup& setup, const WorkRunner& runWork) {
  const ProgramSettings& settings = setup.settings;
  const std::string& ico = settings.schoolIco;
  // Built before the try so that failed checks and lock refusals are journaled too; both passwords
  // are handed over to be cut from its texts.
  JournaledShell journaled(shell, journalPath(), ico, setup.operation,
                           {settings.web.password, settings.canteen.password});
  TransferEnd end;
  TransferOutcome outcome = TransferOutcome::Failed;
  try {
    // Both databases are required whatever the operations, before any lock or connection is
    // attempted.
    requireSettings(settings, true, true);
    RunLock lock(ico, settings.web);
    const RunContext context{ico, settings.path, setup.fileFolder,
                             setup.keepsRecord ? importRecordStem(ico, settings.web) : ""};
    runWork([&] {
      applyConnectionSettings(c, settings);
      outcome = runOperations(journaled, c, setup, context);
    });
  } catch (const AppError& e) {
    outcome = TransferOutcome::Failed;
    end.error = e.message();
    end.hint = errorHint(e, settings.path);
    end.headline = errorHeadline(e);
  } catch (const std::exception& e) {
    outcome = TransferOutcome::Failed;
    end.error = e.what();
  }
  end.outcome = journaled.finish(outcome, end.error, &end.journalError);
  return end;
}
