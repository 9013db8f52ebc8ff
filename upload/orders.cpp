#include "upload/orders.h"

#include <utility>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/sql_script.h"
#include "shell/shell.h"
#include "upload/daily_rows.h"
#include "upload/stage_progress.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"
#include "upload/web_script.h"

void uploadOrders(UploadContext& run) {
  DailyRows rows;
  rows.status = cz("objednávky");
  rows.traceFile = "a1o.txt";
  rows.table = "objed";
  rows.view = "dba.kqobjed";
  rows.meal = "JIDLO";
  rows.last = "OBJ";
  rows.mealTexts = {"TEXT_A"};
  // The newest 14 days of the view, counted back from its newest date.
  rows.after = [&run] { return lookUp(run, "select max(datum) as ddd from dba.kqobjed").asDateTime("ddd") - 14; };
  rows.rowWord = cz("objednávka strávníka ");
  rows.dayWord = cz(" na den ");
  uploadDailyRows(run, rows);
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
  int days = 0;
  for (int pass = 1;; ++pass) {
    showRowProgress(run, pass);
    const std::string dayDate = quotedDate(day);
    const Query& found =
        lookUp(run, "select max(datum) mxdat from dba.kqobjed where jine=space(0) and datum < " + dayDate);
    const bool last = found.isNull("mxdat");
    const DateTime deadline = last ? day - 1 : found.asDateTime("mxdat");
    script.add("UPDATE objed SET DATUM_UZ=" + quotedDate(deadline) + ",DATUM_UZ2=" + quotedDate(deadline - 1) +
               " where DATUM=" + dayDate + icoCondition);
    ++days;
    day -= 1;
    if (last) break;
  }

  script.add("commit");
  run.shell.stageRows(days);
  showSending(run, status);
  sendWebScript(run, std::move(script));
}
