/*
 * Builds the UPDATE statements that fill a table's dentx column for one school, one per weekday,
 * each picking rows by the %w weekday of their datum.
 */
#include "upload/day_texts.h"

#include <utility>

#include "base/cp1250.h"

std::vector<std::string> dayTextStatements(std::string_view table, const std::string& ico) {
  // DATE_FORMAT's %w counts 0 for Sunday to 6 for Saturday.
  static const struct {
    char weekday;
    const char* name;
  } days[] = {{'1', "pondělí"}, {'2', "úterý"},  {'3', "středa"}, {'4', "čtvrtek"},
              {'5', "pátek"},   {'6', "sobota"}, {'0', "neděle"}};
  std::vector<std::string> statements;
  for (const auto& day : days) {
    std::string statement = "update ";
    statement += table;
    statement += " set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" ";
    statement += cz(day.name);
    statement += "\") where DATE_FORMAT(datum,\"%w\")=";
    // The weekday goes in as one bare digit ('0' to '6'), compared with that day's %w result.
    statement += day.weekday;
    statement += " and ico=";
    statement += ico;
    statements.push_back(std::move(statement));
  }
  return statements;
}
