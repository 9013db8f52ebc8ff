/*
 * Reads one school's skola row by ICO through a Query and copies its stamps, its daily service
 * window and its outage dates into a SchoolRow.
 */
#include "db/school_row.h"

#include "db/query.h"
#include "db/sql_literal.h"

// The ICO is written as a webText literal, so a quote inside it cannot end the string.
std::string schoolRowStatement(const std::string& ico) { return "select * from skola WHERE ICO=" + webText(ico) + ";"; }

SchoolRow schoolRowAt(const Query& query) {
  SchoolRow row;
  row.poslzmena = query.asDateTime("POSLZMENA");
  row.precteno = query.asDateTime("PRECTENO");
  row.zapsano = query.asDateTime("ZAPSANO");
  row.stopOd = query.asString("STOP_OD");
  row.stopDo = query.asString("STOP_DO");
  row.vylukaOd = query.asDateTime("VYLUKA_OD");
  row.vylukaDo = query.asDateTime("VYLUKA_DO");
  // asDateTime reads NULL as 0, so only isNull can tell an absent outage from a stored day 0.
  row.outageStored = !query.isNull("VYLUKA_OD") || !query.isNull("VYLUKA_DO");
  return row;
}

std::optional<SchoolRow> readSchoolRow(Query& query, const std::string& ico) {
  query.openSql({schoolRowStatement(ico)});
  std::optional<SchoolRow> row;
  // Only the first row is read, and any further rows are ignored.
  if (!query.eof()) row = schoolRowAt(query);
  query.close();
  return row;
}
