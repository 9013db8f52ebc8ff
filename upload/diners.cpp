#include "upload/diners.h"

#include "base/cp1250.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "shell/shell.h"
#include "upload/stage_frame.h"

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
  // Two web scripts: the insert script in the script buffer, the deletion script in ZSQLProcessor1.
  std::vector<std::string>& inserts = startWebScript(run.scriptBuffer);
  std::vector<std::string>& deletions = startWebScript(run.c.ZSQLProcessor1.lines());
  Marking marking(run, "dba.kqzaci");

  openSource(run, {"select * from dba.kqzaci WHERE PRECTENO IS NULL"});
  run.shell.setProgressPosition(0);
  showProgress(run, run.c.ZQuery22.recordCount());

  const std::string deletePrefix = "DELETE from zaci WHERE ICO=" + run.ico + " and id=";
  MultiRowInsert insert(inserts, "INSERT into zaci (ICO,ID,JMENO,TRIDA,SKUPINA,HESLO) values", run.maxStatement,
                        run.maxAllowedPacket, status);
  const StageTexts texts = dinerTexts();
  FitCheck fit(run.webWidths[texts.table]);
  forEachRow(run, marking, [&](const Query& row) {
    checkRowTexts(texts, row, fit);
    const std::string id = row.asString("id");
    deletions.push_back(deletePrefix + id + ";");
    std::string& values = insert.beginRow();
    values += run.ico;
    values += ',';
    values += id;
    appendQuoted(values, row, {"jmeno", "trida", "skupina", "heslo"});
    insert.endRow();
  });
  throwMisfits(status, texts, fit);
  deletions.emplace_back("commit;");
  insert.finish();
  inserts.emplace_back("commit;");

  showSending(run, status);
  // The insert script is saved before the deletions go out: when it cannot be written nothing is sent, so a
  // diner being resent is never deleted from the web without its new row following.
  saveTrace(run, "a1z12.txt");
  // The deletions are committed first, so a diner that is already on the web (resent) ends up once.
  executeWebScript(run);
  executeSavedTrace(run, "a1z12.txt");
  marking.execute();
}

void uploadCorrectedDiners(UploadContext& run) {
  const std::string where = " WHERE ICO=" + run.ico + " and id=";
  Stage stage;
  stage.status = cz("oprava strávníků");
  stage.source = [] { return std::vector<std::string>{"select * from dba.kqzaci WHERE PRECTENO<DATCAS"}; };
  // The ";" line after the statements forms an empty statement, which the script runner skips.
  stage.trailing = {";"};
  stage.markingTable = "dba.kqzaci";
  stage.texts = dinerTexts();
  runStatementStage(run, stage, [&](const Query& row, std::vector<std::string>& script) {
    script.push_back("UPDATE zaci SET  JMENO=" + webText(row.asString("jmeno")) +
                     " ,TRIDA=" + webText(row.asString("trida")) + " ,SKUPINA=" + webText(row.asString("skupina")) +
                     " ,HESLO=" + webText(row.asString("heslo")) + where + row.asString("id") + ";");
  });
}
