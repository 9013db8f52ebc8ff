#pragma once
// The objects of one upload run once its pre-check has passed: the shell and the components it works through,
// the school's key, where the trace files go, and what the stages build within.

#include <map>
#include <string>
#include <vector>

#include "db/column_widths.h"
#include "db/query.h"
#include "shell/row_progress.h"

class Shell;
struct Components;
struct RunContext;

struct UploadContext {
  /// The school and the trace files' folder come from `context`.
  UploadContext(Shell& shell, Components& c, const RunContext& context);

  Shell& shell;
  Components& c;
  /// The school ICO as a web text literal ('60418273'); keys every web statement.
  std::string ico;
  /// Which row positions of the current progress range reach the shell.
  RowProgress rowProgress;
  /// Where the trace files go: "" the working directory, else a folder ending with "/".
  std::string fileFolder;
  /// The widths of the text columns of the web tables the stages write, read once per run.
  std::map<std::string, ColumnWidths> webWidths;
  /// Canteen database: the single values the stages read besides their source rows (the canteen's time, the
  /// newest order day), so that `ZQuery22` holds only a stage's source rows.
  Query canteenLookup;
};

/// The web tables whose text columns the stages fill from the canteen.
const std::vector<std::string>& uploadWebTables();
/// Reads what the stages build within, right after the pre-check: the web connection's statement limit
/// (`ZConnection1`, asked once per opening) and the widths of the text columns of uploadWebTables() into `run`
/// (one query on `ZQuery1`).
void readWebLimits(UploadContext& run);

/// Closes `run.canteenLookup`, replaces its SQL by `sql` and opens it on its first row.
const Query& lookUp(UploadContext& run, std::string sql);
