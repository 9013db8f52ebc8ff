#include "upload/servings_history.h"

#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/stage_frame.h"

std::vector<std::string> dayTextStatements(std::string_view table, const std::string& ico) {
  // DATE_FORMAT's %w counts 0 for Sunday to 6 for Saturday.
  static const struct {
    char weekday;
    const char* name;
  } days[] = {{'1', "pondělí"}, {'2', "úterý"},  {'3', "středa"}, {'4', "čtvrtek"},
              {'5', "pátek"},   {'6', "sobota"}, {'0', "neděle"}};
  std::vector<std::string> statements;
  for (const auto& day : days) {
    std::string line = "update ";
    line += table;
    line += " set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" ";
    line += cz(day.name);
    line += "\") where DATE_FORMAT(datum,\"%w\")=";
    line += day.weekday;
    line += " and ico=";
    line += ico;
    line += ';';
    statements.push_back(std::move(line));
  }
  return statements;
}

void uploadServingsHistory(UploadContext& run) {
  Stage stage;
  stage.status = cz("historie výdejů");
  stage.traceFile = "a1p.txt";
  stage.leading = {"delete from prehled WHERE ICO=" + run.ico + ";"};
  stage.source = [] {
    return std::vector<std::string>{"select * from dba.kqprehled", " where datum > " + quotedDate(localToday() - 21)};
  };
  stage.trailing = dayTextStatements("prehled", run.ico);
  stage.trailing.push_back(cz("update prehled set TEXT_A=\"jídlo\", TEXT_B=\"jídlo\" where ico=") + run.ico + ";");
  stage.texts = {
      "prehled", {{"ID", "ID"}, {"JIDLO", "jidlo"}, {"JINE", "JINE"}, {"STAV", "STAV"}}, [](const Query& row) {
        return cz("výdej strávníka ") + row.asString("ID") + cz(" dne ") + displayDate(row.asDateTime("DATUM")) +
               cz(", jídlo ") + row.asString("jidlo");
      }};
  runInsertStage(run, stage, "INSERT into prehled (ICO,ID,JIDLO,DATUM,JINE,STAV) VALUES ",
                 [&run](const Query& row, std::string& values) {
                   values += run.ico;
                   appendQuoted(values, row, {"ID", "jidlo"});
                   values += ',';
                   values += quotedDate(row.asDateTime("DATUM"));
                   appendQuoted(values, row, {"JINE", "STAV"});
                 });
}
