#pragma once
// The frame every upload stage follows: the status text and its " - odesílám data" form, the web script framed
// by "START TRANSACTION;" and "commit;", the canteen source query walked row by row under the progress bar,
// the trace file, and the marking script that runs only after the stage's web scripts succeeded.
// A stage has one of two shapes: its rows form one multi-row INSERT (runInsertStage), or each row gives
// complete statements (runStatementStage). Stage 1, which builds two web scripts, and stage 5, which walks
// days instead of rows, compose the frame's steps themselves.
// Errors are not caught: the first failing query, statement or file ends the run with its AppError.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date_time.h"
#include "db/column_widths.h"
#include "shell/row_progress.h"

class Shell;
class Query;
struct Components;

/// The objects of one upload run once its pre-check has passed.
struct UploadContext {
  UploadContext(Shell& shell, Components& c);

  Shell& shell;
  Components& c;
  /// The school ICO as a web text literal ('60418273'); keys every web statement.
  std::string ico;
  /// The script buffer: where stage 1 (its insert script) and stages 3, 4 and 6 build their web script.
  std::vector<std::string> scriptBuffer;
  /// Which row positions of the current progress range reach the shell.
  RowProgress rowProgress;
  /// Where the trace files go: "" the working directory, else a folder ending with "/".
  std::string fileFolder;
  /// The web server's max_allowed_packet, read once per run (0: the server gave none).
  unsigned long long maxAllowedPacket = 0;
  /// The longest statement the web server takes within that limit (the web connection's request limit).
  size_t maxStatement = SIZE_MAX;
  /// The widths of the text columns of the web tables the stages write, read once per run.
  std::map<std::string, ColumnWidths> webWidths;
};

/// Reads the web server's max_allowed_packet into `run` through `ZConnection1` (opened by the pre-check).
void readWebPacketLimit(UploadContext& run);
/// The web tables whose text columns the stages fill from the canteen.
const std::vector<std::string>& uploadWebTables();
/// Reads the widths of the text columns of uploadWebTables() into `run` with one query on `ZQuery1`.
void readWebWidths(UploadContext& run);

/// The texts of a stage's rows checked against the widths of its web table's columns before the stage writes.
struct StageTexts {
  std::string table;  ///< the web table, as uploadWebTables() names it
  /// (web column, canteen column) of every text the stage sends from a row.
  std::vector<std::pair<const char*, const char*>> columns;
  /// The row as the operator finds it in the canteen (Windows-1250), named in the error.
  std::function<std::string(const Query& row)> rowName;
};

/// Checks the current row's texts (`texts`) against the widths of the web table's columns, noting misfits in
/// `fit`.
void checkRowTexts(const StageTexts& texts, const Query& row, FitCheck& fit);
/// Throws AppError::stageDoesNotFit for the stage `status` when `fit` noted any misfit.
void throwMisfits(const std::string& status, const StageTexts& texts, const FitCheck& fit);

// ---- the two shapes ----

/// What a stage that walks a canteen source query puts into the frame. Texts are Windows-1250.
struct Stage {
  std::string status;
  /// Trace file of a stage built in the script buffer ("a1p.txt"); empty for a stage built in `ZSQLProcessor1`.
  std::string traceFile;
  /// Lines after "START TRANSACTION;" and "SET @ted=NOW();" (the deletion of the school's old rows).
  std::vector<std::string> leading;
  /// The source query's lines; called when the frame opens the query, so it may run queries of its own first.
  std::function<std::vector<std::string>()> source;
  /// Lines after the rows (and after the ";" line that ends a multi-row INSERT), before "commit;".
  std::vector<std::string> trailing;
  /// Canteen view whose sent rows are marked ("dba.kqzaci", "dba.kqjidelnicek"); empty: no marking script.
  std::string_view markingTable;
  /// The texts each row sends, checked before the stage's first web write: a misfit ends the run there.
  StageTexts texts;
};

/// Appends the row's values, joined by ",", to its value line (between "(" and ")").
using RowValues = std::function<void(const Query& row, std::string& valueLine)>;
/// Appends the row's complete statements to the web script.
using RowStatements = std::function<void(const Query& row, std::vector<std::string>& script)>;

/// Rows deleted on the web by their keys before they are inserted again: "<head>(<key>),(<key>),...);" with
/// `head` ending in "IN (". Cut into several DELETEs when one would be longer than `maxStatement` as sent.
struct KeyDeletion {
  std::string head;  ///< "DELETE from jidelnicek WHERE ICO='60418273' and (DATUM,JIDLO) IN ("
  RowValues key;     ///< appends the row's key values, joined by ",", between "(" and ")"
};

/// Runs a stage whose rows form one multi-row INSERT with the header line `header` (cut into several INSERTs
/// when it would pass the web server's packet limit, see MultiRowInsert): status, web script start and leading
/// lines, emptied marking script, source query under the progress bar, one value line per row, the ";" line,
/// the trailing lines and "commit;", the second status text, the web script (through the trace file when the
/// stage has one), then the marking script. With `deletion`, the rows' keys form DELETEs that go into the same
/// web script before the INSERT, so a row that is on the web already (sent, but not marked) ends up once; one
/// statement for many rows, as each statement costs the server an answer on the line back.
void runInsertStage(UploadContext& run, const Stage& stage, std::string_view header, const RowValues& values,
                    const KeyDeletion* deletion = nullptr);
/// The DELETE lines of `deletion` for rows whose keys (each with its "(" and ")") are `keys`, each line no longer
/// than `maxStatement` as sent (without its ";"); none for no keys. A key too long for any statement goes alone.
std::vector<std::string> keyDeletionLines(const std::string& head, const std::vector<std::string>& keys,
                                          size_t maxStatement);

/// Runs a stage whose rows each append complete statements; otherwise as runInsertStage, without the ";" line.
void runStatementStage(UploadContext& run, const Stage& stage, const RowStatements& statements);

// ---- the frame's steps ----

/// Sets the status label.
void showStatus(UploadContext& run, const std::string& status);
/// The stage's second status text: `status` + " - odesílám data" (OperatorMessage::Sending).
void showSending(UploadContext& run, const std::string& status);
/// Closes `ZQuery22`, replaces its SQL by `sql`, opens it and moves to its first row.
void openSource(UploadContext& run, std::vector<std::string> sql);
/// Makes the progress bar visible with `maximum` as its maximum; a new range for `run.rowProgress`.
void showProgress(UploadContext& run, int maximum);
/// Progress position of the current row, then the window processes messages; only for the rows
/// `run.rowProgress` lets through.
void showRowProgress(UploadContext& run, int position);

/// The marking script of a stage in `ZSQLProcessor22`: emptied when made, one statement per sent row. Rows are
/// marked with the canteen's time read before the stage's source query, so an edit made in the canteen while
/// the stage runs is newer than the mark and the row stays due.
class Marking {
 public:
  /// `table`: the canteen view whose rows are marked; empty for a stage without marking (nothing is added or
  /// read). With a table, reads the canteen's time ("select GETDATE() as ted" on `ZQuery22`): make it right
  /// before opening the source query.
  Marking(UploadContext& run, std::string_view table);
  /// Appends "UPDATE <table> SET PRECTENO='<time>' WHERE ident=<ident>;" for the current row, `ident` unquoted,
  /// the time as 'yyyy-mm-ddThh:nn:ss.fff' (read the same under every date format of the canteen server).
  void add(const Query& row);
  /// Executes the script on the canteen database, then empties it; does nothing for a stage without marking.
  void execute();

 private:
  UploadContext& run_;
  std::string_view table_;
  std::string prefix_;  // "UPDATE <table> SET PRECTENO='<time>' WHERE ident="
};

/// The canteen date-time literal of `value` to the millisecond: 'yyyy-mm-ddThh:nn:ss.fff'.
std::string canteenStamp(DateTime value);

/// Reports the source's row count as the stage's rows (Shell::stageRows), then for each row of the open source
/// query, until its end: the progress position and messages, `perRow`, then the row's marking statement. Closes
/// the query after the last row.
void forEachRow(UploadContext& run, Marking& marking, const std::function<void(const Query& row)>& perRow);

/// Executes the script of `ZSQLProcessor1` on the web database, then empties it.
void executeWebScript(UploadContext& run);
/// Saves the script buffer as the trace file `fileName` in `run.fileFolder`, loads it into the emptied
/// `ZSQLProcessor1`, executes and empties it, and deletes the file. After a failure the file stays, holding the script
/// that failed.
void executeTraced(UploadContext& run, const std::string& fileName);
/// The two halves of executeTraced: saving the script buffer as the trace file in `run.fileFolder`, then loading,
/// executing and deleting it.
void saveTrace(UploadContext& run, const std::string& fileName);
void executeSavedTrace(UploadContext& run, const std::string& fileName);

// ---- writing values ----

/// The date as the quoted literal 'yyyy-mm-dd' (time of day dropped; day 0 gives '1899-12-30'). It holds only
/// digits and "-", so it reads the same on both databases.
std::string quotedDate(DateTime value);

/// Appends each of `columns` of the current row as a quoted web text literal, each after ",": ",'O''Neil'".
void appendQuoted(std::string& line, const Query& row, std::initializer_list<const char*> columns);
/// Appends each of `columns` of the current row as an assignment of its quoted web text literal, each after ",":
/// ",TEXT_A='Polévka'".
void appendQuotedAssignments(std::string& line, const Query& row, std::initializer_list<const char*> columns);

/// A multi-row INSERT spread over the lines of a script: the header comes with the first row, a line ","
/// between two rows, and finish() appends the ";" line that ends the statement (alone, with no row, it forms
/// an empty statement that the script runner skips). A row that would make the statement, as the script
/// runner sends it, longer than `maxStatement` ends it with a ";" line and starts the next INSERT with the
/// header; below that the lines are exactly those of one INSERT.
class MultiRowInsert {
 public:
  /// `maxStatement`: the longest statement the web server takes; `packetLimit` (its max_allowed_packet) and
  /// `stage` (the stage's status text) name what failed in the error for a row that cannot fit.
  MultiRowInsert(std::vector<std::string>& script, std::string_view header, size_t maxStatement,
                 unsigned long long packetLimit, std::string_view stage);
  /// Returns the value line of the next row holding "(", which the caller completes with the row's values.
  std::string& beginRow();
  /// Appends ")" to the value line and adds it to the script after the header or a "," line. Throws
  /// AppError::rowTooLong when the header and this row alone are longer than `maxStatement`.
  void endRow();
  void finish();

 private:
  std::vector<std::string>& script_;
  std::string_view header_;
  size_t maxStatement_;
  unsigned long long packetLimit_;
  std::string stage_;
  std::string row_;
  size_t statementBytes_ = 0;  // the current INSERT as sent so far; 0 before its first row
};
