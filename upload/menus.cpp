#include "upload/menus.h"

#include "base/cp1250.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "upload/stage_frame.h"

namespace {

const char* const menuTexts[] = {"TEXT_A",    "TEXT_B",    "TEXT_C",    "TEXT_D",
                                 "ALERGEN_A", "ALERGEN_B", "ALERGEN_C", "ALERGEN_D"};

}  // namespace

void uploadNewMenus(UploadContext& run) {
  StageBody body;
  body.status = cz("jídelníček");
  body.source = [] { return std::vector<std::string>{"select * from dba.kqjidelnicek WHERE PRECTENO=null"}; };
  body.insertHeader =
      "INSERT into jidelnicek (ICO,DATUM,JIDLO,TEXT_A,TEXT_B,TEXT_C,TEXT_D,ALERGEN_A,ALERGEN_B,ALERGEN_C,ALERGEN_D) "
      "values";
  body.values = [&run](const Query& row, std::string& line) {
    line += run.ico;
    line += ',';
    line += quotedDate(row.asDateTime("DATUM"));
    line += ',';
    line += webText(row.asString("JIDLO"));
    for (const char* column : menuTexts) {
      line += ',';
      line += webText(row.asString(column));
    }
  };
  body.markingTable = "dba.kqjidelnicek";
  body.resetProgress = false;
  runStage(run, body);
}

void uploadCorrectedMenus(UploadContext& run) {
  StageBody body;
  body.status = cz("jídelníček");
  body.source = [] { return std::vector<std::string>{"select * from dba.kqjidelnicek WHERE PRECTENO<DATCAS"}; };
  body.statements = [&run](const Query& row, std::vector<std::string>& script) {
    const std::string datum = quotedDate(row.asDateTime("DATUM"));
    const std::string jidlo = webText(row.asString("JIDLO"));
    std::string& deletion = script.emplace_back("DELETE from jidelnicek WHERE ICO=");
    deletion += run.ico;
    deletion += " and DATUM=";
    deletion += datum;
    deletion += " and JIDLO=";
    deletion += jidlo;
    deletion += ';';
    std::string& insert = script.emplace_back("INSERT into jidelnicek SET ICO=");
    insert += run.ico;
    insert += ",DATUM=";
    insert += datum;
    insert += ",JIDLO=";
    insert += jidlo;
    for (const char* column : menuTexts) {
      insert += ',';
      insert += column;
      insert += '=';
      insert += webText(row.asString(column));
    }
    insert += ';';
  };
  body.semicolonLine = false;
  body.markingTable = "dba.kqjidelnicek";
  body.resetProgress = false;
  runStage(run, body);
}
