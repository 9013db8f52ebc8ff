/*
 * Builds the two menu stages on the shared stage runner. New rows go as multi-row INSERTs after
 * DELETEs of their (DATUM,JIDLO) keys; changed rows go as one DELETE plus one INSERT ... SET each.
 * Both stages read dba.kqjidelnicek, check texts against the widths of jidelnicek through
 * menuTexts, and mark the sent rows by ident in the same view. The date goes as a quoted date
 * literal and the school as run.ico, so a row's DELETE and INSERT name the same key.
 */
#include "upload/menus.h"

#include <utility>

#include "base/cp1250.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/sql_script.h"
#include "upload/key_deletion.h"
#include "upload/stage_runner.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"

namespace {

// "DELETE from jidelnicek WHERE ICO=<ico> and DATUM=<date> and JIDLO=<meal>": the web's row of a menu.
std::string menuDeletion(const UploadContext& run, const std::string& datum, const std::string& jidlo) {
  // datum and jidlo must already be web literals (quotedDate, webText); nothing is quoted here.
  return "DELETE from jidelnicek WHERE ICO=" + run.ico + " and DATUM=" + datum + " and JIDLO=" + jidlo;
}

// The menu's texts as both passes send them to the web table jidelnicek.
StageTexts menuTexts() {
  // Web and canteen column names are the same here. Each pair is checked for width on every row,
  // and any misfit stops the stage before sending, naming the row by date and meal.
  return {"jidelnicek",
          {{"JIDLO", "JIDLO"},
           {"TEXT_A", "TEXT_A"},
           {"TEXT_B", "TEXT_B"},
           {"TEXT_C", "TEXT_C"},
           {"TEXT_D", "TEXT_D"},
           {"ALERGEN_A", "ALERGEN_A"},
           {"ALERGEN_B", "ALERGEN_B"},
           {"ALERGEN_C", "ALERGEN_C"},
           {"ALERGEN_D", "ALERGEN_D"}},
          [](const Query& row) {
            return cz("jídelníček dne ") + displayDate(row.asDateTime("DATUM")) + cz(", jídlo ") +
                   row.asString("JIDLO");
          }};
}

}  // namespace

void uploadNewMenus(UploadContext& run) {
  Stage stage;
  stage.status = cz("jídelníček");
  stage.source = [] { return std::vector<std::string>{"select * from dba.kqjidelnicek WHERE PRECTENO=null"}; };
  stage.markingTable = "dba.kqjidelnicek";
  stage.texts = menuTexts();
  // A menu sent before whose marking failed is on the web already: deleted first, it ends up once.
  const KeyDeletion deletion{"DELETE from jidelnicek WHERE ICO=" + run.ico + " and (DATUM,JIDLO) IN (",
                             [](const Query& row, std::string& key) {
                               // The key uses the same literals as the INSERT below (quotedDate,
                               // webText), so the DELETE matches the row the INSERT writes again.
                               key += quotedDate(row.asDateTime("DATUM"));
                               key += ',';
                               key += webText(row.asString("JIDLO"));
                             }};
  runInsertStage(
      run, stage,
      "INSERT into jidelnicek (ICO,DATUM,JIDLO,TEXT_A,TEXT_B,TEXT_C,TEXT_D,ALERGEN_A,ALERGEN_B,ALERGEN_C,ALERGEN_D) "
      "values",
      [&run](const Query& row, std::string& values) {
        values += run.ico;
        values += ',';
        values += quotedDate(row.asDateTime("DATUM"));
        appendQuoted(
            values, row,
            {"JIDLO", "TEXT_A", "TEXT_B", "TEXT_C", "TEXT_D", "ALERGEN_A", "ALERGEN_B", "ALERGEN_C", "ALERGEN_D"});
      },
      &deletion);
}

void uploadCorrectedMenus(UploadContext& run) {
  Stage stage;
  stage.status = cz("jídelníček");
  stage.source = [] { return std::vector<std::string>{"select * from dba.kqjidelnicek WHERE PRECTENO<DATCAS"}; };
  stage.markingTable = "dba.kqjidelnicek";
  stage.texts = menuTexts();
  // Each row gives two statements in order: the DELETE clears the web row, if any, so the INSERT
  // cannot add a second one.
  runStatementStage(run, stage, [&run](const Query& row, SqlScript& script) {
    const std::string datum = quotedDate(row.asDateTime("DATUM"));
    const std::string jidlo = webText(row.asString("JIDLO"));
    script.add(menuDeletion(run, datum, jidlo));
    std::string insert = "INSERT into jidelnicek SET ICO=" + run.ico + ",DATUM=" + datum + ",JIDLO=" + jidlo;
    appendQuotedAssignments(
        insert, row, {"TEXT_A", "TEXT_B", "TEXT_C", "TEXT_D", "ALERGEN_A", "ALERGEN_B", "ALERGEN_C", "ALERGEN_D"});
    script.add(std::move(insert));
  });
}
