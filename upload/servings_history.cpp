/*
 * Fills a DailyRows description for the servings history and hands it to uploadDailyRows. The
 * lower bound is taken from the local date when the source opens.
 */
#include "upload/servings_history.h"

#include "base/cp1250.h"
#include "base/date_time.h"
#include "upload/daily_rows.h"

void uploadServingsHistory(UploadContext& run) {
  DailyRows rows;
  rows.status = cz("historie výdejů");
  rows.traceFile = "a1p.txt";
  rows.table = "prehled";
  rows.view = "dba.kqprehled";
  rows.meal = "jidlo";
  rows.last = "STAV";
  rows.mealTexts = {"TEXT_A", "TEXT_B"};
  rows.after = [] { return localToday() - 21; };
  rows.rowWord = cz("výdej strávníka ");
  rows.dayWord = cz(" dne ");
  uploadDailyRows(run, rows);
}
