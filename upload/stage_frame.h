#pragma once
// The frame every upload stage follows: the status text and its " - odesílám data" form, the web script framed
// by "START TRANSACTION;" and "commit;", the canteen source query walked row by row under the progress bar,
// the multi-row INSERT, the trace file, and the marking script that runs only after the stage's web scripts
// succeeded. The stages (diners, servings_history, orders, payments, menus) supply their statements.
// Errors are not caught: the first failing query, statement or file ends the run with its AppError.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"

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
};

/// Sets the status label and lets the window repaint.
void showStatus(UploadContext& run, const std::string& status);
/// The stage's second status text: `status` + " - odesílám data", then the window repaints.
void showSending(UploadContext& run, const std::string& status);
/// Empties `script` and starts it with "START TRANSACTION;" and, when `setTed`, "SET @ted=NOW();".
void startWebScript(std::vector<std::string>& script, bool setTed = true);
/// Closes `ZQuery22`, replaces its SQL by `sql`, opens it and moves to its first row.
void openSource(UploadContext& run, std::vector<std::string> sql);
/// Progress position of the current row, then the window processes messages.
void showRowProgress(UploadContext& run, int position);

/// Executes the script of `ZSQLProcessor1` on the web database, then empties it.
void executeWebScript(UploadContext& run);
/// Saves the script buffer as the trace file `fileName`, loads it into the emptied `ZSQLProcessor1`, executes and
/// empties it, and deletes the file. After a failure the file stays, holding the script that failed.
void executeTraced(UploadContext& run, const std::string& fileName);
/// Executes the marking script (`ZSQLProcessor22`) on the canteen database, then empties it.
void executeMarking(UploadContext& run);

/// D(x): the date as the quoted literal 'yyyy-mm-dd' (time of day dropped; day 0 gives '1899-12-30'). It holds
/// only digits and "-", so it reads the same on both databases.
std::string quotedDate(DateTime value);

/// "UPDATE <table> SET PRECTENO=GETDATE() WHERE ident=<ident>;" — `ident` unquoted, as the canteen gave it.
std::string markingStatement(std::string_view table, std::string_view ident);

/// A multi-row INSERT spread over the lines of a script: the header comes with the first row (the first-row
/// flag), a line "," between two rows, and finish() appends the ";" line that ends the statement (alone, with
/// no row, it forms an empty statement that the script runner skips).
class MultiRowInsert {
 public:
  MultiRowInsert(std::vector<std::string>& script, std::string_view header);
  /// Appends the header or the "," line, then a value line holding "(", which the caller completes with the
  /// row's values and ")". The reference stays valid until the script changes.
  std::string& beginRow();
  void finish();

 private:
  std::vector<std::string>& script_;
  std::string_view header_;
  bool firstRowDone_ = false;
  size_t lineReserve_ = 64;
};

/// What a stage puts into the frame. Texts are Windows-1250.
struct StageBody {
  std::string status;
  /// Trace file of a stage built in the script buffer; empty for a stage built in `ZSQLProcessor1`.
  std::string traceFile;
  /// Lines after "START TRANSACTION;" and "SET @ted=NOW();" (the deletion of the school's old rows).
  std::vector<std::string> leading;
  /// The source query's lines; called when the frame opens the query, so it may run queries of its own first.
  std::function<std::vector<std::string>()> source;
  /// Header of the stage's multi-row INSERT; empty when the stage appends whole statements per row.
  std::string_view insertHeader;
  /// With an INSERT header: appends the row's values, joined by ",", to its value line (between "(" and ")").
  std::function<void(const Query& row, std::string& valueLine)> values;
  /// Without an INSERT header: appends the row's complete statements to the web script.
  std::function<void(const Query& row, std::vector<std::string>& script)> statements;
  /// Whether the line ";" follows the rows (always with an INSERT header).
  bool semicolonLine = true;
  /// Lines after the rows and the ";" line, before "commit;".
  std::vector<std::string> trailing;
  /// Canteen view whose sent rows are marked ("dba.kqzaci", "dba.kqjidelnicek"); empty: no marking script.
  std::string_view markingTable;
  /// Called once per row besides the web script's lines (stage 1 builds its deletion script with it).
  std::function<void(const Query& row)> alsoPerRow;
  /// Called after the second status text, before the stage's web script runs (stage 1 runs its deletion script).
  std::function<void()> beforeSend;
  /// Stage 1 sets the progress position to 0 before the row loop.
  bool progressFromZero = false;
  /// Stages 1 to 6 set the progress position back to 0 at their end.
  bool resetProgress = true;
};

/// Runs one stage: status, web script start and leading lines, emptied marking script, source query with the
/// progress bar, one row after another, the trailing lines and "commit;", the second status text, the web
/// script (through the trace file when there is one), then the marking script, then the progress reset.
void runStage(UploadContext& run, const StageBody& body);
