#include "upload/upload_run.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "shell/shell.h"
#include "upload/diners.h"
#include "upload/menus.h"
#include "upload/orders.h"
#include "upload/payments.h"
#include "upload/servings_history.h"
#include "upload/stage_frame.h"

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
  ScriptRunner& script = run.c.ZSQLProcessor1;
  script.clear();
  script.add("CALL `jidelnicek_dopln`(" + run.ico + ");");
  script.add("UPDATE skola SET ZAPSANO=NOW() WHERE ICO=" + run.ico + ";");
  script.add("commit;");
  script.execute();
  script.clear();
}

}  // namespace

std::string unreadChangesText() {
  return cz(
      "Na serveru jsou změny, proveďte příjem dat. Nejdřív stiskněte „načíst změny z internetu“ (na příkazové "
      "řádce lunvera import), potom data odešlete znovu.");
}

UploadResult uploadRun(Shell& shell, Components& c, const std::string& fileFolder) {
  shell.setButtonEnabled(Button::Import, false);
  shell.setButtonEnabled(Button::Upload, false);
  shell.setButtonVisible(Button::Settings, false);
  shell.setButtonVisible(Button::Update, false);

  shell.beginStage("kontrola");
  if (!webChangesRead(shell, c)) {
    shell.messageBox(BoxKind::Error, unreadChangesText());
    shell.setButtonEnabled(Button::Import, true);
    shell.setButtonEnabled(Button::Upload, true);
    return UploadResult::Refused;
  }

  UploadContext run(shell, c);
  run.fileFolder = fileFolder;
  readWebPacketLimit(run);
  readWebWidths(run);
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
  showStatus(run, "hotovo");
  shell.messageBox(BoxKind::Information, cz("Přeneseno na server."));
  return UploadResult::Sent;
}
