#pragma once
// The texts of a stage's rows checked against the widths of its web table's columns before the stage writes:
// a text longer than its column is never sent.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/column_widths.h"

class Query;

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
/// Throws stageDoesNotFit (upload_errors.h) for the stage `status` when `fit` noted any misfit.
void throwMisfits(const std::string& status, const StageTexts& texts, const FitCheck& fit);
