#include "upload/upload_run.h"

#include <utility>

#include "base/error.h"
#include "db/blocked_import.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "shell/shell.h"
#include "upload/diners.h"
#include "upload/menus.h"
#include "upload/orders.h"
#include "upload/payments.h"
#include "upload/refusal_note.h"
#include "upload/servings_history.h"
#include "upload/stage_progress.h"
#include "upload/upload_context.h"
#include "upload/web_script.h"

namespace {

// Whether the change import has read every change made on the web (precteno not earlier than poslzmena). A school
// the web has no row for is refused: its data would lie on the web under a number the web service does not know.
bool webChangesRead(Shell& shell, Components& c) {
  Query& query = c.ZQuery1;
  const std::string ico = shell.schoolIco();
  query.openSql({"select * from skola WHERE ICO=" + webText(ico) + ";"});
  if (query.eof()) {
    query.close();
    throw AppError::unknownSchool(ico, shell.settingsFile());
  }
  const DateTime lastChange = query.asDateTime("poslzmena");
  const DateTime lastRead = query.asDateTime("precteno");
  query.close();
  return lastRead >= lastChange;
}

void runClosingScript(UploadContext& run) {
  SqlScript script;
  script.add("CALL `jidelnicek_dopln`(" + run.ico + ")");
  script.add("UPDATE skola SET ZAPSANO=NOW() WHERE ICO=" + run.ico);
  script.add("commit");
  sendWebScript(run, std::move(script));
}

}  // namespace

UploadResult uploadRun(Shell& shell, Components& c, const std::string& fileFolder, const std::string& recordStem) {
  shell.setButtonEnabled(Button::Import, false);
  shell.setButtonEnabled(Button::Upload, false);
  shell.setButtonVisible(Button::Settings, false);
  shell.setButtonVisible(Button::Update, false);

  shell.beginStage("kontrola");
  if (!webChangesRead(shell, c)) {
    shell.showBox(
        BoxKind::Error,
        operatorMessageText(OperatorMessage::UnreadChanges) + blockedImportNote(readBlockedImport(recordStem)),
        OperatorMessage::UnreadChanges);
    shell.setButtonEnabled(Button::Import, true);
    shell.setButtonEnabled(Button::Upload, true);
    return UploadResult::Refused;
  }

  UploadContext run(shell, c);
  run.fileFolder = fileFolder;
  readWebLimits(run);
  // Stages 1 to 6 set the progress position back to 0 when done; the menu stages leave their last row's.
  const struct {
    const char* name;
    void (*upload)(UploadContext&);
    bool resetProgress;
  } stages[] = {
      {"novi-stravnici", uploadNewDiners, true},
      {"opravy-stravniku", uploadCorrectedDiners, true},
      {"historie-vydeju", uploadServingsHistory, true},
      {"objednavky", uploadOrders, true},
      {"objednavky-datumy", uploadOrderDates, true},
      {"uhrady", uploadPayments, true},
      {"novy-jidelnicek", uploadNewMenus, false},
      {"opravy-jidelnicku", uploadCorrectedMenus, false},
      {"zaver", runClosingScript, false},
  };
  for (const auto& stage : stages) {
    shell.beginStage(stage.name);
    stage.upload(run);
    if (stage.resetProgress) shell.setProgressPosition(0);
  }

  // The bar shows the run finished: the last stage may have left it at "0%" (a stage without rows).
  shell.setProgressMaximum(100);
  shell.setProgressPosition(100);
  shell.setStatus(OperatorMessage::Done);
  shell.messageBox(BoxKind::Information, OperatorMessage::Transferred);
  return UploadResult::Sent;
}
