#include "upload/payments.h"

#include "base/cp1250.h"
#include "base/text_utils.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/stage_frame.h"

namespace {

// N(x): the amount as a bare number with a decimal point; NULL for a missing amount, which would otherwise leave
// an empty place in the value list and make the web database reject the whole INSERT.
void appendAmount(std::string& line, const Query& row, const char* column) {
  if (row.isNull(column))
    line += "NULL";
  else
    line += ReplaceChar(row.asString(column), ',', ".");
}

}  // namespace

void uploadPayments(UploadContext& run) {
  StageBody body;
  body.status = cz("úhrady");
  body.traceFile = "a1u.txt";
  body.leading = {"delete from uhrady WHERE ICO=" + run.ico + ";"};
  body.source = [] { return std::vector<std::string>{"select * from dba.kquhrady"}; };
  body.insertHeader = "INSERT into uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO) VALUES ";
  body.values = [&run](const Query& row, std::string& line) {
    line += run.ico;
    line += ',';
    line += webText(row.asString("ID"));
    line += ',';
    line += webText(row.asString("MESIC"));
    line += ',';
    line += webText(row.asString("ROK"));
    line += ',';
    appendAmount(line, row, "CASTKA");
    line += ',';
    line += quotedDate(row.asDateTime("DAT_UHRADY"));
    line += ',';
    appendAmount(line, row, "UHRAZENO");
  };
  runStage(run, body);
}
