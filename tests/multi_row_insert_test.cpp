// Multi-row INSERTs cut to the longest statement the web server takes.
#include "upload/multi_row_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/error.h"
#include "db/sql_script.h"

namespace {

// The statements the script sends, each INSERT rendered as "<bytes> bytes, <rows> rows".
std::string sentStatements(SqlScript script) {
  std::string rendered;
  for (const std::string& statement : script.takeStatements()) {
    if (statement.rfind("INSERT", 0) == 0)
      rendered += std::to_string(statement.size()) + " bytes, " +
                  std::to_string(std::count(statement.begin(), statement.end(), '(') - 1) + " rows\n";
    else
      rendered += statement + "\n";
  }
  return rendered;
}

struct CutCase {
  const char* name;
  size_t maxStatement;  // the longest statement the server takes
  const char* sent;     // the statements sent, or the error
};

class MultiRowInsertCut : public ::testing::TestWithParam<CutCase> {};

// Three rows of 20 bytes after a 24-byte header: as one INSERT 24 + 22 + 25 + 25 = 96 bytes (CR LF after the
// header, CR LF "," CR LF between rows). The error names the server's limit, here 1024 bytes above.
TEST_P(MultiRowInsertCut, KeepsEveryStatementUnderTheLimit) {
  const CutCase& tc = GetParam();
  SqlScript script;
  script.add("START TRANSACTION");
  std::string sent;
  try {
    const std::string stage = cz("úhrady");
    MultiRowInsert insert(script, "INSERT into t (a) values", tc.maxStatement, tc.maxStatement + 1024, stage);
    for (const char* value : {"'aaaaaaaaaaaaaaaa'", "'bbbbbbbbbbbbbbbb'", "'cccccccccccccccc'"}) {
      insert.beginRow() += value;
      insert.endRow();
    }
    insert.finish();
    script.add("commit");
    sent = sentStatements(std::move(script));
  } catch (const AppError& error) {
    sent = utf8FromCp1250(error.message());
  }
  EXPECT_EQ(sent, tc.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MultiRowInsertCut,
    ::testing::Values(CutCase{"NoLimitKnown", SIZE_MAX, "START TRANSACTION\n96 bytes, 3 rows\ncommit\n"},
                      CutCase{"FitsExactly", 96, "START TRANSACTION\n96 bytes, 3 rows\ncommit\n"},
                      CutCase{"OneByteShort", 95, "START TRANSACTION\n71 bytes, 2 rows\n46 bytes, 1 rows\ncommit\n"},
                      CutCase{"OneRowEach", 46,
                              "START TRANSACTION\n46 bytes, 1 rows\n46 bytes, 1 rows\n46 bytes, 1 rows\ncommit\n"},
                      CutCase{"NoRowFits", 45,
                              "Etapa \"úhrady\": jeden řádek je delší, než webový server přijme v jednom příkazu "
                              "(max_allowed_packet = 1069 bajtů)."}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The trace file shows each INSERT as the lines the operator knows: the header, a value line per row with a
// "," line between two rows, and its ";" on a line of its own; no row at all leaves the lone ";" line.
TEST(MultiRowInsert, TraceLines) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;
    size_t maxStatement;
    const char* trace;
  };
  const Case cases[] = {
      {"NoRow", {}, SIZE_MAX, "[START TRANSACTION;][;][commit;]"},
      {"TwoRows", {"'a'", "'b'"}, SIZE_MAX, "[START TRANSACTION;][INSERT t values\r\n('a')\r\n,\r\n('b')][;][commit;]"},
      {"CutAfterOneRow",
       {"'a'", "'b'"},
       25,
       "[START TRANSACTION;][INSERT t values\r\n('a')][;][INSERT t values\r\n('b')][;][commit;]"},
  };
  for (const Case& c : cases) {
    SqlScript script;
    script.add("START TRANSACTION");
    MultiRowInsert insert(script, "INSERT t values", c.maxStatement, 0, "t");
    for (const char* row : c.rows) {
      insert.beginRow() += row;
      insert.endRow();
    }
    insert.finish();
    script.add("commit");
    std::string trace;
    for (const std::string& line : script.traceLines()) trace += "[" + line + "]";
    EXPECT_EQ(trace, c.trace) << c.name;
  }
}

}  // namespace
