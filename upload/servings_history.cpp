#include "upload/servings_history.h"

#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/day_texts.h"
#include "upload/stage_runner.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"

void uploadServingsHistory(UploadContext& run) {
  Stage stage;
  stage.status = cz("historie výdejů");
  stage.traceFile = "a1p.txt";
  stage.leading = {"delete from prehled WHERE ICO=" + run.ico};
  stage.source = [] {
    return std::vector<std::string>{"select * from dba.kqprehled", " where datum > " + quotedDate(localToday() - 21)};
  };
  stage.trailing = dayTextStatements("prehled", run.ico);
  stage.trailing.push_back(cz("update prehled set TEXT_A=\"jídlo\", TEXT_B=\"jídlo\" where ico=") + run.ico);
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
