#pragma once
// The stage that replaces a web table holding a row per diner and day (prehled, objed) by a canteen view's
// recent rows: the school's rows deleted, the view's rows dated after a bound inserted as
// (ICO,ID,JIDLO,DATUM,JINE,<last column>), then the day texts and "jídlo" in the meal-text columns, all in one
// web transaction through the stage's trace file. No marking: the view's rows are sent again on every upload.

#include <functional>
#include <string>
#include <vector>

#include "base/date_time.h"

struct UploadContext;

/// What one such stage copies. Names are as the statements write them; texts are Windows-1250.
struct DailyRows {
  std::string status;          ///< the stage's status text ("historie výdejů")
  std::string traceFile;       ///< the trace file of its web script ("a1p.txt")
  std::string table;           ///< the web table ("prehled")
  std::string view;            ///< the canteen view ("dba.kqprehled")
  const char* meal = "JIDLO";  ///< the view's meal column as the stage reads it ("jidlo"), sent as JIDLO
  const char* last = "";       ///< the sixth column, the same in the view and the table ("STAV")
  /// The meal-text columns set to "jídlo" for the school after the insert ({"TEXT_A", "TEXT_B"}).
  std::vector<std::string> mealTexts;
  /// The view's rows dated after this day are sent; called when the source query is opened.
  std::function<DateTime()> after;
  /// A row as the operator finds it: "<rowWord><ID><dayWord><d.m.yyyy>, jídlo <meal>" ("výdej strávníka ",
  /// " dne ").
  std::string rowWord, dayWord;
};

/// Runs the stage `rows` describes.
void uploadDailyRows(UploadContext& run, const DailyRows& rows);
