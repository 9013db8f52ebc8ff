#include "upload/orders.h"

#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "shell/shell.h"
#include "upload/servings_history.h"
#include "upload/stage_frame.h"

void uploadOrders(UploadContext& run) {
  StageBody body;
  body.status = cz("objednávky");
  body.traceFile = "a1o.txt";
  body.leading = {"delete from objed WHERE ICO=" + run.ico + ";"};
  body.source = [&run] {
    openSource(run, {"select max(datum) as ddd from dba.kqobjed"});
    const DateTime bound = run.c.ZQuery22.asDateTime("ddd") - 14;
    return std::vector<std::string>{"select * from dba.kqobjed", " where datum > " + quotedDate(bound)};
  };
  body.insertHeader = "INSERT into objed (ICO,ID,JIDLO,DATUM,JINE,OBJ) VALUES ";
  body.values = [&run](const Query& row, std::string& line) {
    line += run.ico;
    line += ',';
    line += webText(row.asString("ID"));
    line += ',';
    line += webText(row.asString("JIDLO"));
    line += ',';
    line += quotedDate(row.asDateTime("DATUM"));
    line += ',';
    line += webText(row.asString("JINE"));
    line += ',';
    line += webText(row.asString("OBJ"));
  };
  body.trailing = dayTextStatements("objed", run.ico);
  body.trailing.push_back(cz("update objed set TEXT_A=\"jídlo\" where ico=") + run.ico + ";");
  runStage(run, body);
}

void uploadOrderDates(UploadContext& run) {
  Shell& shell = run.shell;
  Query& query = run.c.ZQuery22;
  const std::string status = cz("objednávky, datumy");
  showStatus(run, status);

  openSource(run, {"select max(datum) mxdat from dba.kqobjed"});
  DateTime day = query.asDateTime("mxdat");

  std::vector<std::string>& script = run.c.ZSQLProcessor1.lines();
  startWebScript(script, false);
  run.c.ZSQLProcessor22.clear();
  shell.setProgressVisible(true);
  shell.setProgressMaximum(20);

  const std::string icoCondition = " and ICO = " + run.ico + ";";
  for (int pass = 1;; ++pass) {
    showRowProgress(run, pass);
    const std::string dayDate = quotedDate(day);
    openSource(run, {"select max(datum) mxdat from dba.kqobjed where jine=space(0) and datum < " + dayDate});
    const bool last = query.isNull("mxdat");
    const DateTime deadline = last ? day - 1 : query.asDateTime("mxdat");
    script.push_back("UPDATE objed SET DATUM_UZ=" + quotedDate(deadline) + ",DATUM_UZ2=" + quotedDate(deadline - 1) +
                     " where DATUM=" + dayDate + icoCondition);
    day -= 1;
    if (last) break;
  }

  script.emplace_back("commit;");
  showSending(run, status);
  executeWebScript(run);
  shell.setProgressPosition(0);
}
