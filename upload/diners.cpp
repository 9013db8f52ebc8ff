#include "upload/diners.h"

#include "base/cp1250.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/stage_frame.h"

void uploadNewDiners(UploadContext& run) {
  // The deletion script is built in ZSQLProcessor1 beside the insert script in the script buffer.
  std::vector<std::string>& deletion = run.c.ZSQLProcessor1.lines();
  startWebScript(deletion);
  const std::string deletePrefix = "DELETE from zaci WHERE ICO=" + run.ico + " and id=";

  StageBody body;
  body.status = cz("nový strávníci");
  body.traceFile = "a1z12.txt";
  body.source = [] { return std::vector<std::string>{"select * from dba.kqzaci WHERE PRECTENO IS NULL"}; };
  body.insertHeader = "INSERT into zaci (ICO,ID,JMENO,TRIDA,SKUPINA,HESLO) values";
  body.values = [&run](const Query& row, std::string& line) {
    line += run.ico;
    line += ',';
    line += row.asString("id");
    line += ',';
    line += webText(row.asString("jmeno"));
    line += ',';
    line += webText(row.asString("trida"));
    line += ',';
    line += webText(row.asString("skupina"));
    line += ',';
    line += webText(row.asString("heslo"));
  };
  body.alsoPerRow = [&](const Query& row) {
    std::string& line = deletion.emplace_back(deletePrefix);
    line += row.asString("id");
    line += ';';
  };
  body.beforeSend = [&] {
    deletion.emplace_back("commit;");
    executeWebScript(run);
  };
  body.markingTable = "dba.kqzaci";
  body.progressFromZero = true;
  runStage(run, body);
}

void uploadCorrectedDiners(UploadContext& run) {
  const std::string where = " WHERE ICO=" + run.ico + " and id=";

  StageBody body;
  body.status = cz("oprava strávníků");
  body.source = [] { return std::vector<std::string>{"select * from dba.kqzaci WHERE PRECTENO<DATCAS"}; };
  body.statements = [&](const Query& row, std::vector<std::string>& script) {
    std::string& line = script.emplace_back("UPDATE zaci SET  JMENO=");
    line += webText(row.asString("jmeno"));
    line += " ,TRIDA=";
    line += webText(row.asString("trida"));
    line += " ,SKUPINA=";
    line += webText(row.asString("skupina"));
    line += " ,HESLO=";
    line += webText(row.asString("heslo"));
    line += where;
    line += row.asString("id");
    line += ';';
  };
  body.markingTable = "dba.kqzaci";
  runStage(run, body);
}
