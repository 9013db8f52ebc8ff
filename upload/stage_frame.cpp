#include "upload/stage_frame.h"

#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/trace_file.h"
#include "shell/shell.h"

UploadContext::UploadContext(Shell& shell, Components& c) : shell(shell), c(c), ico(webText(shell.schoolIco())) {}

void showStatus(UploadContext& run, const std::string& status) {
  run.shell.setStatus(status);
  run.shell.processMessages();
}

void showSending(UploadContext& run, const std::string& status) {
  static const std::string sending = cz(" - odesílám data");
  showStatus(run, status + sending);
}

void startWebScript(std::vector<std::string>& script, bool setTed) {
  script.clear();
  script.emplace_back("START TRANSACTION;");
  if (setTed) script.emplace_back("SET @ted=NOW();");
}

void openSource(UploadContext& run, std::vector<std::string> sql) {
  Query& query = run.c.ZQuery22;
  query.close();
  query.clearSql();
  for (std::string& line : sql) query.addSql(std::move(line));
  query.open();
  query.first();
}

void showRowProgress(UploadContext& run, int position) {
  run.shell.setProgressPosition(position);
  run.shell.processMessages();
}

void executeWebScript(UploadContext& run) {
  run.c.ZSQLProcessor1.execute();
  run.c.ZSQLProcessor1.clear();
}

void executeTraced(UploadContext& run, const std::string& fileName) {
  saveLines(run.scriptBuffer, fileName);
  run.c.ZSQLProcessor1.clear();
  run.c.ZSQLProcessor1.loadFromFile(fileName);
  run.c.ZSQLProcessor1.execute();
  run.c.ZSQLProcessor1.clear();
  deleteFile(fileName);
}

void executeMarking(UploadContext& run) {
  run.c.ZSQLProcessor22.execute();
  run.c.ZSQLProcessor22.clear();
}

std::string quotedDate(DateTime value) { return "'" + dateLiteral(value) + "'"; }

std::string markingStatement(std::string_view table, std::string_view ident) {
  std::string line;
  line.reserve(table.size() + ident.size() + 48);
  line += "UPDATE ";
  line += table;
  line += " SET PRECTENO=GETDATE() WHERE ident=";
  line += ident;
  line += ';';
  return line;
}

MultiRowInsert::MultiRowInsert(std::vector<std::string>& script, std::string_view header)
    : script_(script), header_(header) {}

std::string& MultiRowInsert::beginRow() {
  if (!firstRowDone_) {
    script_.emplace_back(header_);
    firstRowDone_ = true;
  } else {
    // The previous value line tells how long the next one is likely to be.
    lineReserve_ = script_.back().size() + 16;
    script_.emplace_back(",");
  }
  std::string& line = script_.emplace_back();
  line.reserve(lineReserve_);
  line += '(';
  return line;
}

void MultiRowInsert::finish() { script_.emplace_back(";"); }

void runStage(UploadContext& run, const StageBody& body) {
  Shell& shell = run.shell;
  Query& source = run.c.ZQuery22;
  const bool traced = !body.traceFile.empty();
  std::vector<std::string>& script = traced ? run.scriptBuffer : run.c.ZSQLProcessor1.lines();

  showStatus(run, body.status);
  startWebScript(script);
  script.insert(script.end(), body.leading.begin(), body.leading.end());
  run.c.ZSQLProcessor22.clear();
  const bool marking = !body.markingTable.empty();

  openSource(run, body.source());
  const int rows = source.recordCount();
  if (body.progressFromZero) shell.setProgressPosition(0);
  shell.setProgressVisible(true);
  shell.setProgressMaximum(rows);

  // Reserve once: a value line and a "," line per row (or a few statements), plus the fixed lines.
  script.reserve(script.size() + 2 * static_cast<size_t>(rows) + body.trailing.size() + 4);
  if (marking) run.c.ZSQLProcessor22.lines().reserve(rows);

  MultiRowInsert insert(script, body.insertHeader);
  for (; !source.eof(); source.next()) {
    showRowProgress(run, source.recNo());
    if (!body.insertHeader.empty()) {
      std::string& line = insert.beginRow();
      body.values(source, line);
      line += ')';
    } else {
      body.statements(source, script);
    }
    if (body.alsoPerRow) body.alsoPerRow(source);
    if (marking) run.c.ZSQLProcessor22.add(markingStatement(body.markingTable, source.asString("ident")));
  }
  source.close();

  if (!body.insertHeader.empty())
    insert.finish();
  else if (body.semicolonLine)
    script.emplace_back(";");
  script.insert(script.end(), body.trailing.begin(), body.trailing.end());
  script.emplace_back("commit;");

  showSending(run, body.status);
  if (body.beforeSend) body.beforeSend();
  if (traced)
    executeTraced(run, body.traceFile);
  else
    executeWebScript(run);
  if (marking) executeMarking(run);
  if (body.resetProgress) shell.setProgressPosition(0);
}
