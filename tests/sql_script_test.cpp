// Scripts built as their statements: the trace file's lines, the statements sent, and the two agreeing as the
// operator's copy must: cut at ";" as a script runner cuts its lines, the trace file gives the statements sent.
#include "db/sql_script.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/statement_splitter.h"
#include "support/files.h"

namespace {

// When spread is set, built() adds the text with addSpread, otherwise with add.
struct Entry {
  bool spread;
  const char* text;
};

struct ScriptCase {
  const char* name;
  // The statements are added in this order; an empty text is allowed.
  std::vector<Entry> statements;
  const char* trace;  // the trace file's bytes
  const char* sent;   // the statements sent, each in brackets
};

// The entries go in one by one, so the script's order is the list's order.
SqlScript built(const std::vector<Entry>& entries) {
  SqlScript script;
  for (const Entry& entry : entries) {
    if (entry.spread)
      script.addSpread(entry.text);
    else
      script.add(entry.text);
  }
  return script;
}

// Each trace line ends in CR LF as in the trace file, so an empty script gives "". An add line
// carries its own ";", as "commit;". A spread statement keeps its own line breaks and is followed
// by a lone ";" line.
std::string traceBytes(const SqlScript& script) {
  std::string bytes;
  for (const std::string& line : script.traceLines()) bytes += line + "\r\n";
  return bytes;
}

class SqlScriptCase : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(SqlScriptCase, TraceFileAndSentStatementsAgree) {
  const ScriptCase& tc = GetParam();
  SqlScript script = built(tc.statements);
  const std::string trace = traceBytes(script);
  EXPECT_EQ(trace, tc.trace);
  // takeStatements leaves size() at 0, so the trace is read before it. Empty statements are
  // written to the trace as a bare ";" but are never sent.
  const std::vector<std::string> sent = script.takeStatements();
  EXPECT_EQ(bracketed(sent), tc.sent);
  // Cutting the trace at ";" must give exactly the statements sent. That is why a ";" inside
  // quotes, as in 'a;b' or "a;", must not cut. Doubled quotes and escaped quotes such as \' must
  // not end a string early.
  EXPECT_EQ(bracketed(splitStatements(trace, Dialect::Web)), tc.sent) << "the trace file cut at \";\"";
  EXPECT_EQ(script.size(), 0u) << "taken";
}

// The last argument names each instance by its name field, so a failure shows the case.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SqlScriptCase,
    ::testing::Values(
        ScriptCase{"OneLineStatements",
                   {{false, "START TRANSACTION"}, {false, "SET @ted=NOW()"}, {false, "commit"}},
                   "START TRANSACTION;\r\nSET @ted=NOW();\r\ncommit;\r\n",
                   "[START TRANSACTION][SET @ted=NOW()][commit]"},
        ScriptCase{
            "SpreadInsert",
            {{false, "START TRANSACTION"}, {true, "INSERT into t VALUES \r\n('a;b')\r\n,\r\n('c')"}, {false, "commit"}},
            "START TRANSACTION;\r\nINSERT into t VALUES \r\n('a;b')\r\n,\r\n('c')\r\n;\r\ncommit;\r\n",
            "[START TRANSACTION][INSERT into t VALUES \r\n('a;b')\r\n,\r\n('c')][commit]"},
        ScriptCase{
            "EmptyStatementsWrittenNeverSent",
            {{false, "START TRANSACTION"}, {true, ""}, {false, "UPDATE t SET a=1"}, {false, ""}, {false, "commit"}},
            "START TRANSACTION;\r\n;\r\nUPDATE t SET a=1;\r\n;\r\ncommit;\r\n",
            "[START TRANSACTION][UPDATE t SET a=1][commit]"},
        ScriptCase{"ValuesWithLineBreaksQuotesAndBackslashes",
                   {{true, "INSERT into t VALUES \r\n('a\nb','c\rd','O''Neil','x\\\\','\\'')"},
                    {false, "update t set d=CONCAT(\"a;\",\" b\") where ico='1'"}},
                   "INSERT into t VALUES \r\n('a\nb','c\rd','O''Neil','x\\\\','\\'')\r\n;\r\n"
                   "update t set d=CONCAT(\"a;\",\" b\") where ico='1';\r\n",
                   "[INSERT into t VALUES \r\n('a\nb','c\rd','O''Neil','x\\\\','\\'')]"
                   "[update t set d=CONCAT(\"a;\",\" b\") where ico='1']"},
        ScriptCase{"Nothing", {}, "", ""}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(SqlScript, AppendKeepsOrderAndLayout) {
  // The trace below shows webScript() starts with START TRANSACTION and SET @ted=NOW(), and
  // webScript(false) has only the first.
  SqlScript script = webScript();
  SqlScript tail;
  tail.addSpread("INSERT t\r\n(1)");
  tail.add("commit");
  // The tail's lines follow the script's own lines, and the spread INSERT keeps its separate ";"
  // line.
  script.append(std::move(tail));
  EXPECT_EQ(traceBytes(script), "START TRANSACTION;\r\nSET @ted=NOW();\r\nINSERT t\r\n(1)\r\n;\r\ncommit;\r\n");
  EXPECT_EQ(traceBytes(webScript(false)), "START TRANSACTION;\r\n");
}

}  // namespace
