#include "upload/diners.h"

#include <utility>

#include "base/cp1250.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/sql_script.h"
#include "shell/shell.h"
#include "upload/marking.h"
#include "upload/multi_row_insert.h"
#include "upload/stage_progress.h"
#include "upload/stage_runner.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"
#include "upload/web_script.h"

namespace {

// The diner's texts as stages 1 and 2 send them to the web table zaci.
StageTexts dinerTexts() {
  return {"zaci",
          {{"JMENO", "jmeno"}, {"TRIDA", "trida"}, {"SKUPINA", "skupina"}, {"HESLO", "heslo"}},
          [](const Query& row) { return cz("strávník ") + row.asString("id") + " (" + row.asString("jmeno") + ")"; }};
}

}  // namespace

void uploadNewDiners(UploadContext& run) {
  const std::string status = cz("noví strávníci");
  showStatus(run, status);
  // Two web scripts: the insert script, sent through the trace file, and the deletion script.
  SqlScript inserts = webScript();
  SqlScript deletions = webScript();
  Marking marking(run, "dba.kqzaci");

  openSource(run, {"select * from dba.kqzaci WHERE PRECTENO IS NULL"});
  run.shell.setProgressPosition(0);
  const int rows = run.c.ZQuery22.recordCount();
  showProgress(run, rows);
  marking.reserve(rows);

  const std::string deletePrefix = "DELETE from zaci WHERE ICO=" + run.ico + " and id=";
  MultiRowInsert insert(inserts, "INSERT into zaci (ICO,ID,JMENO,TRIDA,SKUPINA,HESLO) values",
                        run.c.ZConnection1.statementLimit(), run.c.ZConnection1.maxAllowedPacket(), status);
  const StageTexts texts = dinerTexts();
  FitCheck fit(run.webWidths[texts.table]);
  forEachRow(run, marking, [&](const Query& row) {
    checkRowTexts(texts, row, fit);
    const std::string id = row.asString("id");
    deletions.add(deletePrefix + id);
    std::string& values = insert.beginRow();
    values += run.ico;
    values += ',';
    values += id;
    appendQuoted(values, row, {"jmeno", "trida", "skupina", "heslo"});
    insert.endRow();
  });
  throwMisfits(status, texts, fit);
  deletions.add("commit");
  insert.finish();
  inserts.add("commit");

  showSending(run, status);
  // The insert script is saved before the deletions go out: when it cannot be written nothing is sent, so a
  // diner being resent is never deleted from the web without its new row following.
  saveTrace(run, inserts, "a1z12.txt");
  // The deletions are committed first, so a diner that is already on the web (resent) ends up once.
  sendWebScript(run, std::move(deletions));
  sendWebScript(run, std::move(inserts), "a1z12.txt");
  marking.execute();
}

void uploadCorrectedDiners(UploadContext& run) {
  const std::string where = " WHERE ICO=" + run.ico + " and id=";
  Stage stage;
  stage.status = cz("oprava strávníků");
  stage.source = [] { return std::vector<std::string>{"select * from dba.kqzaci WHERE PRECTENO<DATCAS"}; };
  // An empty statement after the rows' statements: a lone ";" line in the script, never sent.
  stage.trailing = {""};
  stage.markingTable = "dba.kqzaci";
  stage.texts = dinerTexts();
  runStatementStage(run, stage, [&](const Query& row, SqlScript& script) {
    script.add("UPDATE zaci SET  JMENO=" + webText(row.asString("jmeno")) +
               " ,TRIDA=" + webText(row.asString("trida")) + " ,SKUPINA=" + webText(row.asString("skupina")) +
               " ,HESLO=" + webText(row.asString("heslo")) + where + row.asString("id"));
  });
}
