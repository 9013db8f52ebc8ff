/*
 * Holds the shared machinery of the upload stages: run context, text-width checks, the generic
 * insert and statement stages, marking, progress, script execution and quoting. A stage runs in
 * order: beginStage, then Marking (clears ZSQLProcessor22, reads the canteen time), then
 * openStageSource (ZQuery22, progress). forEachRow follows with the per-row lines plus a marking
 * line, and endStage ends it with trailing lines, commit, sending, then marking. The web script
 * lives in ZSQLProcessor1's lines, or in run.scriptBuffer when a trace file is named; the buffer
 * is saved to that file and loaded back before running.
 */
#include "upload/stage_frame.h"

#include <algorithm>
#include <iterator>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/trace_file.h"
#include "shell/shell.h"

// ico is stored once as a web text literal, so statements concatenate it without further quoting.
UploadContext::UploadContext(Shell& shell, Components& c) : shell(shell), c(c), ico(webText(shell.schoolIco())) {}

void readWebPacketLimit(UploadContext& run) {
  run.maxAllowedPacket = run.c.ZConnection1.maxAllowedPacket();
  // A packet limit of 0 lifts the statement bound to SIZE_MAX; otherwise the bound is the
  // connection's requestLimit.
  run.maxStatement = run.maxAllowedPacket == 0 ? SIZE_MAX : run.c.ZConnection1.requestLimit();
}

const std::vector<std::string>& uploadWebTables() {
  // The web tables the stages write; their column widths are read for the text checks.
  static const std::vector<std::string> tables = {"zaci", "prehled", "objed", "uhrady", "jidelnicek"};
  return tables;
}

void readWebWidths(UploadContext& run) { run.webWidths = readWebWidths(run.c.ZQuery1, uploadWebTables()); }

void checkRowTexts(const StageTexts& texts, const Query& row, FitCheck& fit) {
  for (const auto& [webColumn, canteenColumn] : texts.columns)
    fit.check(webColumn, row.asString(canteenColumn), [&] { return texts.rowName(row); });
}

void throwMisfits(const std::string& status, const StageTexts& texts, const FitCheck& fit) {
  // Misfits are gathered over all rows and thrown together after the loop, before anything of the
  // stage is sent.
  if (!fit.misfits().empty()) throw AppError::stageDoesNotFit(status, texts.table, fit.misfits());
}

namespace {

// Steps 1 to 5 of a stage that walks a source query: status, web script with its leading lines, the emptied
// marking script (by `marking`'s construction, before this), the source query under the progress bar.
std::vector<std::string>& beginStage(UploadContext& run, const Stage& stage) {
  showStatus(run, stage.status);
  // Without a trace file the lines go straight into ZSQLProcessor1; with one they gather in
  // run.scriptBuffer for saving.
  std::vector<std::string>& script =
      startWebScript(stage.traceFile.empty() ? run.c.ZSQLProcessor1.lines() : run.scriptBuffer);
  script.insert(script.end(), stage.leading.begin(), stage.leading.end());
  return script;
}

void openStageSource(UploadContext& run, const Stage& stage, std::vector<std::string>& script) {
  openSource(run, stage.source());
  const int rows = run.c.ZQuery22.recordCount();
  showProgress(run, rows);
  // Reserve once: a value line and a "," line per row (or a few statements), plus the fixed lines.
  script.reserve(script.size() + 2 * static_cast<size_t>(rows) + stage.trailing.size() + 4);
  // Marking lines go one per row into ZSQLProcessor22, reserved only when there is a marking
  // table.
  if (!stage.markingTable.empty()) run.c.ZSQLProcessor22.lines().reserve(rows);
}

// Steps 7 to 10: the trailing lines and "commit;", the second status text, the web script, the marking script.
void endStage(UploadContext& run, const Stage& stage, std::vector<std::string>& script, Marking& marking) {
  script.insert(script.end(), stage.trailing.begin(), stage.trailing.end());
  // The commit comes after the trailing lines, so the whole stage is one web transaction.
  script.emplace_back("commit;");
  showSending(run, stage.status);
  if (stage.traceFile.empty())
    executeWebScript(run);
  else
    executeTraced(run, stage.traceFile);
  // Marking runs only after the web script returns, so rows are marked once the web has taken
  // them.
  marking.execute();
}

}  // namespace

void runInsertStage(UploadContext& run, const Stage& stage, std::string_view header, const RowValues& values,
                    const KeyDeletion* deletion) {
  std::vector<std::string>& script = beginStage(run, stage);
  // Built before openStageSource because its GETDATE query runs through ZQuery22, the query the
  // source then reopens.
  Marking marking(run, stage.markingTable);
  openStageSource(run, stage, script);
  // insertAt remembers where the INSERT lines start. The key DELETEs, known only after all rows
  // are read, go in there.
  const size_t insertAt = script.size();
  std::vector<std::string> keys;
  MultiRowInsert insert(script, header, run.maxStatement, run.maxAllowedPacket, stage.status);
  FitCheck fit(run.webWidths[stage.texts.table]);
  forEachRow(run, marking, [&](const Query& row) {
    checkRowTexts(stage.texts, row, fit);
    if (deletion) {
      std::string& key = keys.emplace_back("(");
      deletion->key(row, key);
      key += ')';
    }
    values(row, insert.beginRow());
    insert.endRow();
  });
  throwMisfits(stage.status, stage.texts, fit);
  insert.finish();
  if (deletion) {
    // The DELETEs go in front of the INSERTs, so within the transaction a resent row is removed
    // before it is added again.
    std::vector<std::string> lines = keyDeletionLines(deletion->head, keys, run.maxStatement);
    script.insert(script.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
  }
  endStage(run, stage, script, marking);
}

std::vector<std::string> keyDeletionLines(const std::string& head, const std::vector<std::string>& keys,
                                          size_t maxStatement) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& key : keys) {
    // As sent: the head, the keys joined by ",", and ")"; the line's ";" ends the statement.
    if (!line.empty() && line.size() + 1 + key.size() + 1 > maxStatement) {
      lines.push_back(std::move(line) + ");");
      line.clear();
    }
    if (line.empty()) {
      line = head;
    } else {
      line += ',';
    }
    line += key;
  }
  if (!line.empty()) lines.push_back(std::move(line) + ");");
  return lines;
}

void runStatementStage(UploadContext& run, const Stage& stage, const RowStatements& statements) {
  std::vector<std::string>& script = beginStage(run, stage);
  Marking marking(run, stage.markingTable);
  openStageSource(run, stage, script);
  FitCheck fit(run.webWidths[stage.texts.table]);
  forEachRow(run, marking, [&](const Query& row) {
    checkRowTexts(stage.texts, row, fit);
    statements(row, script);
  });
  throwMisfits(stage.status, stage.texts, fit);
  endStage(run, stage, script, marking);
}

void showStatus(UploadContext& run, const std::string& status) { run.shell.setStatus(status); }

void showSending(UploadContext& run, const std::string& status) {
  run.shell.setStatus(OperatorMessage::Sending, status);
}

void openSource(UploadContext& run, std::vector<std::string> sql) {
  Query& query = run.c.ZQuery22;
  query.openSql(std::move(sql));
  query.first();
}

void showProgress(UploadContext& run, int maximum) {
  run.shell.setProgressVisible(true);
  run.shell.setProgressMaximum(maximum);
  run.rowProgress.start(maximum);
}

void showRowProgress(UploadContext& run, int position) {
  if (!run.rowProgress.shows(position)) return;
  run.shell.setProgressPosition(position);
}

Marking::Marking(UploadContext& run, std::string_view table) : run_(run), table_(table) {
  run.c.ZSQLProcessor22.clear();
  if (table.empty()) return;
  // GETDATE goes through ZQuery22, so this must come before the stage's source query is opened.
  openSource(run, {"select GETDATE() as ted"});
  prefix_ = "UPDATE ";
  prefix_ += table;
  prefix_ += " SET PRECTENO=" + canteenStamp(run.c.ZQuery22.asDateTime("ted")) + " WHERE ident=";
}

void Marking::add(const Query& row) {
  if (table_.empty()) return;
  const std::string ident = row.asString("ident");
  std::string line;
  line.reserve(prefix_.size() + ident.size() + 1);
  line += prefix_;
  line += ident;
  line += ';';
  run_.c.ZSQLProcessor22.add(std::move(line));
}

std::string canteenStamp(DateTime value) {
  std::string literal = dateTimeLiteralMs(decodeDateTime(value));
  literal[10] = 'T';  // "yyyy-mm-dd hh:nn:ss.fff": the ISO form, which no date format setting reorders
  return "'" + literal + "'";
}

void Marking::execute() {
  if (table_.empty()) return;
  run_.c.ZSQLProcessor22.execute();
  run_.c.ZSQLProcessor22.clear();
}

void forEachRow(UploadContext& run, Marking& marking, const std::function<void(const Query& row)>& perRow) {
  Query& source = run.c.ZQuery22;
  // The row count is reported before the loop. marking.add follows perRow, so a row is queued for
  // marking only after its handler returned.
  run.shell.stageRows(source.recordCount());
  for (; !source.eof(); source.next()) {
    showRowProgress(run, source.recNo());
    perRow(source);
    marking.add(source);
  }
  // The source is closed after the last row, so the next stage can reopen ZQuery22.
  source.close();
}

void executeWebScript(UploadContext& run) {
  run.c.ZSQLProcessor1.execute();
  run.c.ZSQLProcessor1.clear();
}

void executeTraced(UploadContext& run, const std::string& fileName) {
  // The script is written to the trace file first, then read back from that file and run, so what
  // runs is what was saved.
  saveTrace(run, fileName);
  executeSavedTrace(run, fileName);
}

void saveTrace(UploadContext& run, const std::string& fileName) {
  saveLines(run.scriptBuffer, run.fileFolder + fileName);
}

void executeSavedTrace(UploadContext& run, const std::string& fileName) {
  const std::string path = run.fileFolder + fileName;
  run.c.ZSQLProcessor1.clear();
  run.c.ZSQLProcessor1.loadFromFile(path);
  run.c.ZSQLProcessor1.execute();
  run.c.ZSQLProcessor1.clear();
  // The file is deleted only after execute returns; if execute throws, the trace file stays on
  // disk.
  deleteFile(path);
}

std::string quotedDate(DateTime value) { return "'" + dateLiteral(value) + "'"; }

// Every value is preceded by ",", so callers start the line with a first value of their own (the
// ICO).
void appendQuoted(std::string& line, const Query& row, std::initializer_list<const char*> columns) {
  for (const char* column : columns) {
    line += ',';
    line += webText(row.asString(column));
  }
}

void appendQuotedAssignments(std::string& line, const Query& row, std::initializer_list<const char*> columns) {
  for (const char* column : columns) {
    line += ',';
    line += column;
    line += '=';
    line += webText(row.asString(column));
  }
}

MultiRowInsert::MultiRowInsert(std::vector<std::string>& script, std::string_view header, size_t maxStatement,
                               unsigned long long packetLimit, std::string_view stage)
    : script_(script), header_(header), maxStatement_(maxStatement), packetLimit_(packetLimit), stage_(stage) {
  row_.reserve(64);
}

std::string& MultiRowInsert::beginRow() {
  row_.clear();
  row_ += '(';
  return row_;
}

void MultiRowInsert::endRow() {
  row_ += ')';
  // The lines are joined by CR LF into the statement (a trace file gives them back byte for byte).
  const size_t rowBytes = row_.size();
  // Example: statementBytes_ 95, row 10, maxStatement 100: 95+5+10 > 100, so a ";" line closes the
  // statement and the row starts a new INSERT.
  if (statementBytes_ != 0 && statementBytes_ + 5 + rowBytes > maxStatement_) {  // "\r\n,\r\n" + row
    script_.emplace_back(";");
    statementBytes_ = 0;
  }
  if (statementBytes_ == 0) {
    // Two bytes for the "\r\n" after the header. A header plus one row that alone pass the bound
    // cannot be split, so it throws.
    statementBytes_ = header_.size() + 2 + rowBytes;  // header "\r\n" row
    if (statementBytes_ > maxStatement_) throw AppError::rowTooLong(stage_, packetLimit_);
    script_.emplace_back(header_);
  } else {
    statementBytes_ += 5 + rowBytes;
    script_.emplace_back(",");
  }
  // The next row is likely as long as this one.
  const size_t reserve = row_.size() + 16;
  script_.push_back(std::move(row_));
  row_ = std::string();
  row_.reserve(reserve);
}

void MultiRowInsert::finish() { script_.emplace_back(";"); }
