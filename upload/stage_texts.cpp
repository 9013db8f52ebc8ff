/*
 * Checks each row's text columns against the widths of the web table's columns, collecting misfits
 * over all rows; throwMisfits then refuses the stage once.
 */
#include "upload/stage_texts.h"

#include "db/query.h"
#include "upload/upload_errors.h"

void checkRowTexts(const StageTexts& texts, const Query& row, FitCheck& fit) {
  for (const auto& [webColumn, canteenColumn] : texts.columns)
    fit.check(webColumn, row.asString(canteenColumn), [&] { return texts.rowName(row); });
}

void throwMisfits(const std::string& status, const StageTexts& texts, const FitCheck& fit) {
  if (!fit.misfits().empty()) throw stageDoesNotFit(status, texts.table, fit.misfits());
}
