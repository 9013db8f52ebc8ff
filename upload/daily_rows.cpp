/*
 * Uploads one table of daily rows as a Stage run by runInsertStage. The stage deletes the ICO's
 * rows, selects view rows dated after rows.after() and inserts each as a VALUES tuple. Its
 * trailing statements then add day texts and set each meal-text column to "jídlo".
 */
#include "upload/daily_rows.h"

#include "base/cp1250.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/day_texts.h"
#include "upload/stage_runner.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"

void uploadDailyRows(UploadContext& run, const DailyRows& rows) {
  Stage stage;
  stage.status = rows.status;
  stage.traceFile = rows.traceFile;
  stage.leading = {"delete from " + rows.table + " WHERE ICO=" + run.ico};
  // The lambdas capture `rows` and `run` by reference, so both must outlive the stage's run.
  stage.source = [&rows] {
    return std::vector<std::string>{"select * from " + rows.view, " where datum > " + quotedDate(rows.after())};
  };
  stage.trailing = dayTextStatements(rows.table, run.ico);
  std::string mealTexts;
  // For columns X and Y this builds X="jídlo", Y="jídlo".
  for (const std::string& column : rows.mealTexts)
    mealTexts += (mealTexts.empty() ? "" : ", ") + column + cz("=\"jídlo\"");
  stage.trailing.push_back("update " + rows.table + " set " + mealTexts + " where ico=" + run.ico);
  stage.texts = {rows.table,
                 {{"ID", "ID"}, {"JIDLO", rows.meal}, {"JINE", "JINE"}, {rows.last, rows.last}},
                 [&rows](const Query& row) {
                   // Describes one row as the row word and ID, the day word and date, then the
                   // meal.
                   return rows.rowWord + row.asString("ID") + rows.dayWord + displayDate(row.asDateTime("DATUM")) +
                          cz(", jídlo ") + row.asString(rows.meal);
                 }};
  const std::string header = "INSERT into " + rows.table + " (ICO,ID,JIDLO,DATUM,JINE," + rows.last + ") VALUES ";
  // Values are appended in the header's column order: ICO, ID and meal, DATUM, then JINE and the
  // last column.
  runInsertStage(run, stage, header, [&run, &rows](const Query& row, std::string& values) {
    values += run.ico;
    appendQuoted(values, row, {"ID", rows.meal});
    values += ',';
    values += quotedDate(row.asDateTime("DATUM"));
    appendQuoted(values, row, {"JINE", rows.last});
  });
}
