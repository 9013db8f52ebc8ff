#pragma once
// The school's row of the web table `skola`: its stamps, daily service window and outage period, as one read of
// "select * from skola WHERE ICO='<ico>';" gives them.

#include <optional>
#include <string>

#include "base/date_time.h"

class Query;

/// The school's `skola` row. Date-times read day 0 when NULL; texts are Windows-1250.
struct SchoolRow {
  DateTime poslzmena = 0;     ///< when a diner last changed something on the web
  DateTime precteno = 0;      ///< when the change import last read the changes
  DateTime zapsano = 0;       ///< when the upload last wrote the school's data
  std::string stopOd;         ///< start of the web service's daily break, "hh:mm"
  std::string stopDo;         ///< its end
  DateTime vylukaOd = 0;      ///< first day of the outage period
  DateTime vylukaDo = 0;      ///< its last day
  bool outageStored = false;  ///< VYLUKA_OD or VYLUKA_DO is not NULL
};

/// The one line of the statement that reads the row of school `ico`: "select * from skola WHERE ICO='<ico>';".
std::string schoolRowStatement(const std::string& ico);

/// The row at `query`'s current position. REQUIRES: `query` open on schoolRowStatement and not past its end.
SchoolRow schoolRowAt(const Query& query);

/// Reads the row of school `ico` through `query` (closed again afterwards); nullopt when the web has none.
/// Throws AppError when the statement fails.
std::optional<SchoolRow> readSchoolRow(Query& query, const std::string& ico);
