#include "upload/payments.h"

#include "base/cp1250.h"
#include "base/text_utils.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/stage_runner.h"
#include "upload/upload_context.h"
#include "upload/web_quoting.h"

namespace {

// Appends the amount as a bare number with a decimal point (25,5 -> 25.5); NULL for a missing amount, which
// would otherwise leave an empty place in the value list and make the web database reject the whole INSERT.
void appendAmount(std::string& line, const Query& row, const char* column) {
  line += ',';
  if (row.isNull(column))
    line += "NULL";
  else
    line += ReplaceChar(row.asString(column), ',', ".");
}

}  // namespace

void uploadPayments(UploadContext& run) {
  Stage stage;
  stage.status = cz("úhrady");
  stage.traceFile = "a1u.txt";
  stage.leading = {"delete from uhrady WHERE ICO=" + run.ico};
  stage.source = [] { return std::vector<std::string>{"select * from dba.kquhrady"}; };
  stage.texts = {"uhrady", {{"ID", "ID"}, {"MESIC", "MESIC"}, {"ROK", "ROK"}}, [](const Query& row) {
                   return cz("úhrada strávníka ") + row.asString("ID") + cz(" za ") + row.asString("MESIC") + "/" +
                          row.asString("ROK");
                 }};
  runInsertStage(run, stage, "INSERT into uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO) VALUES ",
                 [&run](const Query& row, std::string& values) {
                   values += run.ico;
                   appendQuoted(values, row, {"ID", "MESIC", "ROK"});
                   appendAmount(values, row, "CASTKA");
                   values += ',';
                   values += quotedDate(row.asDateTime("DAT_UHRADY"));
                   appendAmount(values, row, "UHRAZENO");
                 });
}
