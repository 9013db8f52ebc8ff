/*
 * Builds one run's context and reads the web limits once, right after the pre-check; lookUp reuses
 * one canteen query for single values, so ZQuery22 keeps only a stage's source rows.
 */
#include "upload/upload_context.h"

#include <utility>

#include "db/components.h"
#include "db/sql_literal.h"
#include "shell/run_context.h"

UploadContext::UploadContext(Shell& shell, Components& c, const RunContext& context)
    : shell(shell),
      c(c),
      ico(webText(context.ico)),
      fileFolder(context.fileFolder),
      canteenLookup("canteenLookup", c.ZConnection22) {}

const std::vector<std::string>& uploadWebTables() {
  static const std::vector<std::string> tables = {"zaci", "prehled", "objed", "uhrady", "jidelnicek"};
  return tables;
}

void readWebLimits(UploadContext& run) {
  // Called for its effect: the connection asks the server for its limit once per opening.
  run.c.ZConnection1.statementLimit();
  run.webWidths = readWebWidths(run.c.ZQuery1, uploadWebTables());
}

const Query& lookUp(UploadContext& run, std::string sql) {
  run.canteenLookup.openSql({std::move(sql)});
  return run.canteenLookup;
}
