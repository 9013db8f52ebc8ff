// Cutting scripts into statements: quotes, escapes, brackets and comments of each dialect.
#include "db/statement_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace {

// The script as the runner joins it (each line followed by CR LF), split, the statements rendered as [..][..].
std::string split(const std::vector<std::string>& lines, Dialect dialect) {
  // Each line gets CR LF, as the runner joins a script, so a statement spanning lines keeps its
  // inner "\r\n" in the expected text, e.g. "[select 1 -- a;b\r\nfrom t][x]", while the break
  // after its last line is trimmed.
  std::string script;
  for (const auto& line : lines) script += line + "\r\n";
  // Brackets make an empty statement show as "[]" and stray blanks show at the ends; no expected
  // text has "[]", so lone or repeated semicolons and blank lines yield no statement.
  return bracketed(splitStatements(script, dialect));
}

// One row of the table; `name` is printed with a failing comparison to tell the rows apart.
struct Case {
  const char* name;
  Dialect dialect;
  std::vector<std::string> lines;
  std::string expected;
};

// Table-driven: EXPECT_EQ keeps going after a mismatch, so one run reports every failing row.
TEST(StatementSplitter, Cases) {
  // Escapes differ by dialect: in C++ "'x\\\\'" is x and two backslashes, which escape each other
  // on the web, so the next quote closes the literal and ";y" splits off. On the canteen a
  // backslash is plain, so "'x\\'" closes at its quote. Inside canteen brackets "]]" stands for
  // one bracket, so "[a;b]];c]" stays whole.
  const Case cases[] = {
      {"empty script", Dialect::Web, {}, ""},
      {"blank lines only", Dialect::Web, {"", "  ", "\t"}, ""},
      {"transaction frame with a lone semicolon",
       Dialect::Web,
       {"START TRANSACTION;", "SET @ted=NOW();", ";", "commit;"},
       "[START TRANSACTION][SET @ted=NOW()][commit]"},
      {"semicolon after semicolon", Dialect::Web, {"select 1;;  ;select 2;"}, "[select 1][select 2]"},
      {"no semicolon: three lines are one statement",
       Dialect::Canteen,
       {"INSERT INTO dba.kqzmeny (ICO)", "VALUES ('1'),", "('2')"},
       "[INSERT INTO dba.kqzmeny (ICO)\r\nVALUES ('1'),\r\n('2')]"},
      {"text after the last semicolon", Dialect::Web, {"select 1;", "select 2"}, "[select 1][select 2]"},
      {"semicolon in single quotes", Dialect::Web, {"INSERT INTO t VALUES ('a;b');"}, "[INSERT INTO t VALUES ('a;b')]"},
      {"semicolon in double quotes", Dialect::Canteen, {"select \"a;b\";x"}, "[select \"a;b\"][x]"},
      {"doubled quote stays inside", Dialect::Web, {"select 'O''Neil;x';y"}, "[select 'O''Neil;x'][y]"},
      {"doubled quote on the canteen", Dialect::Canteen, {"select 'it''s;'; y"}, "[select 'it''s;'][y]"},
      {"backslash quote on the web", Dialect::Web, {"select 'x\\';z';y"}, "[select 'x\\';z'][y]"},
      {"backslash backslash ends the literal on the web", Dialect::Web, {"select 'x\\\\';y"}, "[select 'x\\\\'][y]"},
      {"backslash is plain on the canteen", Dialect::Canteen, {"select 'x\\';y"}, "[select 'x\\'][y]"},
      {"backtick quotes on the web", Dialect::Web, {"CALL `a;b`('1');x"}, "[CALL `a;b`('1')][x]"},
      {"backtick is plain on the canteen", Dialect::Canteen, {"select `a;b`"}, "[select `a][b`]"},
      {"brackets on the canteen", Dialect::Canteen, {"select [a;b]];c] from t;x"}, "[select [a;b]];c] from t][x]"},
      {"brackets are plain on the web", Dialect::Web, {"select [a;b]"}, "[select [a][b]]"},
      {"line comment", Dialect::Canteen, {"select 1 -- a;b", "from t;x"}, "[select 1 -- a;b\r\nfrom t][x]"},
      {"block comment over lines", Dialect::Web, {"select /* a;", "b; */ 1;x"}, "[select /* a;\r\nb; */ 1][x]"},
      {"hash comment on the web", Dialect::Web, {"select 1 # a;b", "from t;x"}, "[select 1 # a;b\r\nfrom t][x]"},
      {"hash is plain on the canteen", Dialect::Canteen, {"select #t;x"}, "[select #t][x]"},
      {"quote inside a comment opens nothing",
       Dialect::Web,
       {"select 1 -- it's", "from t;x"},
       "[select 1 -- it's\r\nfrom t][x]"},
      {"unclosed quote runs to the end", Dialect::Web, {"select 'a;b", "c;d"}, "[select 'a;b\r\nc;d]"},
      {"blanks and line breaks trimmed", Dialect::Web, {"  ", "\t update t set a=1 ;  ", ""}, "[update t set a=1]"},
  };
  // The row's name goes into the failure message.
  for (const Case& c : cases) EXPECT_EQ(split(c.lines, c.dialect), c.expected) << c.name;
}

// Checks that the count and the last statement are right on a big script; its time shows up as the
// test's duration.
TEST(StatementSplitter, LargeScriptIsLinear) {
  // 200,000 statements of 100 bytes each (20 MB): a quadratic splitter would take minutes.
  std::string script;
  // Each value sits in a quoted literal, so the splitter scans through quotes on every statement,
  // not just plain text.
  const std::string value(80, 'x');
  for (int i = 0; i < 200000; ++i) script += "INSERT INTO t VALUES ('" + value + "');\r\n";
  const auto statements = splitStatements(script, Dialect::Web);
  // ASSERT stops the test when the count is wrong, so back() is never called on an empty vector.
  ASSERT_EQ(statements.size(), 200000u);
  // The last statement loses its semicolon and CR LF like the others.
  EXPECT_EQ(statements.back(), "INSERT INTO t VALUES ('" + value + "')");
}

}  // namespace

namespace {

// A comment marker counts only outside quotes, and which markers, quotes and escapes count depends
// on the dialect.
TEST(StatementSplitter, HasCommentOutsideQuotes) {
  struct Case {
    const char* statement;
    Dialect dialect;
    bool expected;
  };
  // Example: "a='x\\' -- y'" on the web lets the backslash escape the quote, so the literal runs
  // to the last quote and "--" is inside (false). On the canteen the backslash is plain, the
  // literal closes after x\, and "--" lies outside (true).
  const Case cases[] = {
      {"update t set a=1", Dialect::Web, false},
      {"update t set a=1 -- x", Dialect::Web, true},
      {"update t set a='--' /* x */", Dialect::Canteen, true},
      {"update t set a='-- /* #'", Dialect::Web, false},
      {"update t set a=\"it's -- no\"", Dialect::Web, false},
      {"update t set a='x\\' -- y'", Dialect::Web, false},
      {"update t set a='x\\' -- y'", Dialect::Canteen, true},
      {"select # from t", Dialect::Web, true},
      {"select # from t", Dialect::Canteen, false},
      {"select [a--b] from t", Dialect::Canteen, false},
      {"select `a#b` from t", Dialect::Web, false},
  };
  // The statement itself is the failure message.
  for (const Case& c : cases) EXPECT_EQ(hasComment(c.statement, c.dialect), c.expected) << c.statement;
}

}  // namespace
