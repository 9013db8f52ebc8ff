/*
 * Makes query text independent of row order, and builds the sample school's end state from the web
 * tables, filtered to the sample's ICO, plus the canteen's change table and its due count.
 */
#include "support/sample_files.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "support/tds_server.h"
#include "support/web_server.h"

// getline drops each line feed and one is added back to every line, so a last line without one
// gains it and empty input gives empty text; a header line is sorted with the rows.
std::string sortedRows(const std::string& rows) {
  std::vector<std::string> lines;
  std::istringstream in(rows);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string sampleSchoolEndState(WebDb& web, TdsServer& canteen) {
  std::string state;
  for (const char* table : {"zaci", "prehled", "objed", "uhrady", "jidelnicek"})
    state += std::string(table) + ":\n" +
             sortedRows(web.query(std::string("SELECT * FROM ") + table + " WHERE ICO='60418273'"));
  return state + "canteen:\n" + sortedRows(canteen.query("select * from dba.kqzmeny")) +
         canteen.query("select count(*) as due from dba.kqzaci where PRECTENO = null or PRECTENO < DATCAS");
}
