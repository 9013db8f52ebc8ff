/*
 * Runs the frame of a stage that walks a canteen source query. The web script opens with the
 * status and leading statements, and a Marking reads the canteen's time. Then the source query is
 * walked row by row under the progress bar, checking every row's texts. endStage adds the trailing
 * statements and commit, sends the web script, then runs the marking script. runInsertStage
 * collects rows in a separate insert script so that key deletions can go ahead of it;
 * runStatementStage lets each row write into the web script directly.
 */
#include "upload/stage_runner.h"

#include <utility>

#include "db/components.h"
#include "db/sql_script.h"
#include "shell/shell.h"
#include "upload/key_deletion.h"
#include "upload/marking.h"
#include "upload/multi_row_insert.h"
#include "upload/stage_progress.h"
#include "upload/upload_context.h"
#include "upload/web_script.h"

namespace {

// Steps 1 and 2 of a stage: its status, and its web script with the leading statements.
SqlScript startStageScript(UploadContext& run, const Stage& stage) {
  showStatus(run, stage.status);
  SqlScript script = webScript();
  for (const std::string& statement : stage.leading) script.add(statement);
  return script;
}

// Opens the stage's source query (after `marking` has read the canteen's time) and shows its rows' progress.
void openStageSource(UploadContext& run, const Stage& stage, Marking& marking) {
  openSource(run, stage.source());
  const int rows = run.c.ZQuery22.recordCount();
  showProgress(run, rows);
  marking.reserve(rows);
}

// The last steps: the trailing statements and "commit", the second status text, the web script, the marking
// script.
void endStage(UploadContext& run, const Stage& stage, SqlScript script, Marking& marking) {
  for (const std::string& statement : stage.trailing) script.add(statement);
  script.add("commit");
  showSending(run, stage.status);
  if (!stage.traceFile.empty()) saveTrace(run, script, stage.traceFile);
  sendWebScript(run, std::move(script), stage.traceFile);
  // Marking runs only after the web script was sent, so a failed send leaves the rows unmarked and
  // due for the next upload.
  marking.execute();
}

}  // namespace

void runInsertStage(UploadContext& run, const Stage& stage, std::string_view header, const RowValues& values,
                    const KeyDeletion* deletion) {
  SqlScript script = startStageScript(run, stage);
  // Constructed before the source query opens, because this is where Marking reads the canteen's
  // time; a row edited during the stage then stays newer than its mark.
  Marking marking(run, stage.markingTable);
  openStageSource(run, stage, marking);
  std::vector<std::string> keys;
  SqlScript inserts;
  const size_t limit = run.c.ZConnection1.statementLimit();
  MultiRowInsert insert(inserts, header, limit, run.c.ZConnection1.maxAllowedPacket(), stage.status);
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
  // Misfits are thrown only after every row has been checked, so the error lists them all, and
  // nothing has been sent to the web yet.
  throwMisfits(stage.status, stage.texts, fit);
  insert.finish();
  if (deletion)
    for (std::string& statement : keyDeletions(deletion->head, keys, limit)) script.add(std::move(statement));
  script.append(std::move(inserts));
  endStage(run, stage, std::move(script), marking);
}

void runStatementStage(UploadContext& run, const Stage& stage, const RowStatements& statements) {
  SqlScript script = startStageScript(run, stage);
  Marking marking(run, stage.markingTable);
  openStageSource(run, stage, marking);
  FitCheck fit(run.webWidths[stage.texts.table]);
  forEachRow(run, marking, [&](const Query& row) {
    checkRowTexts(stage.texts, row, fit);
    statements(row, script);
  });
  throwMisfits(stage.status, stage.texts, fit);
  endStage(run, stage, std::move(script), marking);
}

void openSource(UploadContext& run, std::vector<std::string> sql) { run.c.ZQuery22.openSql(std::move(sql)); }

void forEachRow(UploadContext& run, Marking& marking, const std::function<void(const Query& row)>& perRow) {
  Query& source = run.c.ZQuery22;
  // The row count is reported once, before the loop, from the open query; the cursor then moves
  // with next() until eof.
  run.shell.stageRows(source.recordCount());
  for (; !source.eof(); source.next()) {
    showRowProgress(run, source.recNo());
    perRow(source);
    marking.add(source);
  }
  source.close();
}
