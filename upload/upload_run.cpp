#include "upload/upload_run.h"

#include <iterator>
#include <optional>
#include <utility>

#include "base/cp1250.h"
#include "base/error.h"
#include "db/blocked_import.h"
#include "db/components.h"
#include "db/school_row.h"
#include "db/sql_literal.h"
#include "shell/run_context.h"
#include "shell/shell.h"
#include "upload/diners.h"
#include "upload/menus.h"
#include "upload/orders.h"
#include "upload/payments.h"
#include "upload/refusal_note.h"
#include "upload/servings_history.h"
#include "upload/stage_progress.h"
#include "upload/upload_context.h"
#include "upload/upload_errors.h"
#include "upload/web_script.h"

namespace {

// Whether the change import has read every change made on the web (precteno not earlier than poslzmena). A school
// the web has no row for is refused: its data would lie on the web under a number the web service does not know.
bool webChangesRead(Components& c, const RunContext& context) {
  const std::optional<SchoolRow> row = readSchoolRow(c.ZQuery1, context.ico);
  if (!row) throw AppError::unknownSchool(context.ico, context.settingsPath);
  return row->precteno >= row->poslzmena;
}

void runClosingScript(UploadContext& run) {
  SqlScript script;
  script.add("CALL `jidelnicek_dopln`(" + run.ico + ")");
  script.add("UPDATE skola SET ZAPSANO=NOW() WHERE ICO=" + run.ico);
  script.add("commit");
  sendWebScript(run, std::move(script));
}

}  // namespace

UploadResult uploadRun(Shell& shell, Components& c, const RunContext& context) {
  shell.setButtonEnabled(Button::Import, false);
  shell.setButtonEnabled(Button::Upload, false);
  shell.setButtonVisible(Button::Settings, false);
  shell.setButtonVisible(Button::Update, false);

  shell.beginStage("kontrola");
  if (!webChangesRead(c, context)) {
    shell.showBox(
        BoxKind::Error,
        operatorMessageText(OperatorMessage::UnreadChanges) + blockedImportNote(readBlockedImport(context.recordStem)),
        OperatorMessage::UnreadChanges);
    shell.setButtonEnabled(Button::Import, true);
    shell.setButtonEnabled(Button::Upload, true);
    return UploadResult::Refused;
  }

  UploadContext run(shell, c, context);
  readWebLimits(run);
  // Stages 1 to 6 set the progress position back to 0 when done; the menu stages leave their last row's.
  const struct {
    const char* name;   // the journal's
    const char* title;  // the operator's, as the error that stops a stage names it
    void (*upload)(UploadContext&);
    bool resetProgress;
  } stages[] = {
      {"novi-stravnici", "noví strávníci", uploadNewDiners, true},
      {"opravy-stravniku", "oprava strávníků", uploadCorrectedDiners, true},
      {"historie-vydeju", "historie výdejů", uploadServingsHistory, true},
      {"objednavky", "objednávky", uploadOrders, true},
      {"objednavky-datumy", "objednávky, datumy", uploadOrderDates, true},
      {"uhrady", "úhrady", uploadPayments, true},
      {"novy-jidelnicek", "nový jídelníček", uploadNewMenus, false},
      {"opravy-jidelnicku", "oprava jídelníčku", uploadCorrectedMenus, false},
      {"zaver", "závěr", runClosingScript, false},
  };
  const int count = static_cast<int>(std::size(stages));
  for (int i = 0; i < count; ++i) {
    const auto& stage = stages[i];
    shell.beginStage(stage.name);
    try {
      stage.upload(run);
    } catch (const AppError& e) {
      throw uploadStopped(e, cz(stage.title), i + 1, count);
    }
    if (stage.resetProgress) shell.setProgressPosition(0);
  }

  // The bar shows the run finished: the last stage may have left it at "0%" (a stage without rows).
  shell.setProgressMaximum(100);
  shell.setProgressPosition(100);
  shell.setStatus(OperatorMessage::Done);
  shell.messageBox(BoxKind::Information, OperatorMessage::Transferred);
  return UploadResult::Sent;
}
