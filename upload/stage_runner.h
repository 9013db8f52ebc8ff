#pragma once
// The frame every upload stage that walks a canteen source query follows: the status text and its
// " - odesílám data" form, the web script framed by "START TRANSACTION" and "commit", the source query walked
// row by row under the progress bar, the trace file, and the marking script that runs only after the stage's web
// script succeeded. A stage has one of two shapes: its rows form multi-row INSERTs (runInsertStage), or each row
// gives complete statements (runStatementStage). Stage 1, which builds two web scripts, and stage 5, which walks
// days instead of rows, compose the frame's steps themselves.
// Errors are not caught: the first failing query, statement or file ends the run with its AppError.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "upload/stage_texts.h"

class Marking;
class Query;
class SqlScript;
struct KeyDeletion;
struct UploadContext;

/// What a stage that walks a canteen source query puts into the frame. Texts are Windows-1250; statements come
/// without their ";".
struct Stage {
  std::string status;
  /// The trace file the stage's web script is written to while it runs ("a1p.txt"); empty: none.
  std::string traceFile;
  /// Statements after "START TRANSACTION" and "SET @ted=NOW()" (the deletion of the school's old rows).
  std::vector<std::string> leading;
  /// The source query's lines; called when the frame opens the query, so it may look values up first.
  std::function<std::vector<std::string>()> source;
  /// Statements after the rows' statements, before "commit"; an empty one is written as a lone ";" line.
  std::vector<std::string> trailing;
  /// Canteen view whose sent rows are marked ("dba.kqzaci", "dba.kqjidelnicek"); empty: no marking script.
  std::string_view markingTable;
  /// The texts each row sends, checked before the stage's first web write: a misfit ends the run there.
  StageTexts texts;
};

/// Appends the row's values, joined by ",", to its value line (between "(" and ")").
using RowValues = std::function<void(const Query& row, std::string& valueLine)>;
/// Adds the row's complete statements to the web script.
using RowStatements = std::function<void(const Query& row, SqlScript& script)>;

/// Runs a stage whose rows form one multi-row INSERT with the header line `header`, cut into several INSERTs
/// when one would be longer than the web connection's statement limit (see MultiRowInsert): status, web script
/// start and leading statements, source query under the progress bar, the INSERT, the trailing statements and
/// "commit", the second status text, the web script (through the trace file when the stage has one), then the
/// marking script. With `deletion`, the rows' keys form DELETEs that go into the same web script before the
/// INSERT, so a row that is on the web already (sent, but not marked) ends up once; one statement for many rows,
/// as each statement costs the server an answer on the line back.
void runInsertStage(UploadContext& run, const Stage& stage, std::string_view header, const RowValues& values,
                    const KeyDeletion* deletion = nullptr);

/// Runs a stage whose rows each add complete statements; otherwise as runInsertStage.
void runStatementStage(UploadContext& run, const Stage& stage, const RowStatements& statements);

/// Closes `ZQuery22`, replaces its SQL by `sql` and opens it on its first row.
void openSource(UploadContext& run, std::vector<std::string> sql);

/// Reports the source's row count as the stage's rows (Shell::stageRows), then for each row of the open source
/// query, until its end: the progress position and messages, `perRow`, then the row's marking statement. Closes
/// the query after the last row.
void forEachRow(UploadContext& run, Marking& marking, const std::function<void(const Query& row)>& perRow);
