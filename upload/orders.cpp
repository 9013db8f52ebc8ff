#include "upload/orders.h"

#include <utility>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/sql_script.h"
#include "shell/shell.h"
#include "upload/day_texts.h"
#include "upload/stage_progress.h"
#include "upload/stage_runner.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"
#include "upload/web_script.h"

void uploadOrders(UploadContext& run) {
  Stage stage;
  stage.status = cz("objednávky");
  stage.traceFile = "a1o.txt";
  stage.leading = {"delete from objed WHERE ICO=" + run.ico};
  stage.source = [&run] {
    // The newest 14 days of the view, counted back from its newest date.
    const DateTime bound = lookUp(run, "select max(datum) as ddd from dba.kqobjed").asDateTime("ddd") - 14;
    return std::vector<std::string>{"select * from dba.kqobjed", " where datum > " + quotedDate(bound)};
  };
  stage.trailing = dayTextStatements("objed", run.ico);
  stage.trailing.push_back(cz("update objed set TEXT_A=\"jídlo\" where ico=") + run.ico);
  stage.texts = {"objed", {{"ID", "ID"}, {"JIDLO", "JIDLO"}, {"JINE", "JINE"}, {"OBJ", "OBJ"}}, [](const Query& row) {
                   return cz("objednávka strávníka ") + row.asString("ID") + cz(" na den ") +
                          displayDate(row.asDateTime("DATUM")) + cz(", jídlo ") + row.asString("JIDLO");
                 }};
  runInsertStage(run, stage, "INSERT into objed (ICO,ID,JIDLO,DATUM,JINE,OBJ) VALUES ",
                 [&run](const Query& row, std::string& values) {
                   values += run.ico;
                   appendQuoted(values, row, {"ID", "JIDLO"});
                   values += ',';
                   values += quotedDate(row.asDateTime("DATUM"));
                   appendQuoted(values, row, {"JINE", "OBJ"});
                 });
}

void uploadOrderDates(UploadContext& run) {
  const std::string status = cz("objednávky, datumy");
  showStatus(run, status);

  DateTime day = lookUp(run, "select max(datum) mxdat from dba.kqobjed").asDateTime("mxdat");

  // No "SET @ted=NOW()" in this stage's script, and no marking.
  SqlScript script = webScript(false);
  showProgress(run, 20);

  // One pass per calendar day back from the newest one; the pass count may pass the progress maximum.
  const std::string icoCondition = " and ICO = " + run.ico;
  for (int pass = 1;; ++pass) {
    showRowProgress(run, pass);
    const std::string dayDate = quotedDate(day);
    const Query& found =
        lookUp(run, "select max(datum) mxdat from dba.kqobjed where jine=space(0) and datum < " + dayDate);
    const bool last = found.isNull("mxdat");
    const DateTime deadline = last ? day - 1 : found.asDateTime("mxdat");
    script.add("UPDATE objed SET DATUM_UZ=" + quotedDate(deadline) + ",DATUM_UZ2=" + quotedDate(deadline - 1) +
               " where DATUM=" + dayDate + icoCondition);
    day -= 1;
    if (last) break;
  }

  script.add("commit");
  run.shell.stageRows(static_cast<int>(script.size()) - 2);  // one UPDATE per day
  showSending(run, status);
  sendWebScript(run, std::move(script));
}
