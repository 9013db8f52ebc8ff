#include "app/run/transfer_run.h"

#include <exception>

#include "app/run/error_hint.h"
#include "app/run/journaled_shell.h"
#include "app/run/run_lock.h"
#include "app/run/state_folder.h"
#include "base/error.h"

TransferEnd runTransfer(Shell& shell, const TransferSetup& setup, const TransferBody& body) {
  const std::string& ico = setup.settings.schoolIco;
  JournaledShell journaled(shell, journalPath(), ico, setup.operation, setup.secrets);
  TransferEnd end;
  TransferOutcome outcome = TransferOutcome::Failed;
  try {
    requireSettings(setup.settings, true, true);
    RunLock lock(ico, setup.settings.web);
    outcome = body(journaled);
  } catch (const AppError& e) {
    outcome = TransferOutcome::Failed;
    end.error = e.message();
    end.hint = errorHint(e, setup.settingsPath);
    end.headline = errorHeadline(e);
  } catch (const std::exception& e) {
    outcome = TransferOutcome::Failed;
    end.error = e.what();
  }
  end.outcome = journaled.finish(outcome, end.error, &end.journalError);
  return end;
}
