// The web connection, its query objects and script runner against the throwaway MariaDB server: what reaches
// the server, how rows read back and the exact error texts.
#include "db/web_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/sql_literal.h"
#include "support/closed_port.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/requests.h"
#include "support/silent_server.h"
#include "support/web_server.h"

namespace {

class WebConnectionTest : public ::testing::Test {
 protected:
  // Returns a copy of the database's settings, so a test can change one field for a connection of
  // its own without touching the fixture's connection.
  WebSettings settings() const { return db.settings(); }

  // Declared first on purpose: members are built in declaration order, and the connection below
  // reads its settings from this database while being constructed.
  WebDb db;
  // Built unopened; the first script or query that needs the server opens it.
  WebConnection connection{settings()};
  Query query{"ZQuery1", connection};
  ScriptRunner script{connection};
};

// With nothing to send, opening sets only the character set and never asks for the packet limit.
TEST_F(WebConnectionTest, EmptyScriptOpensAndSendsOnlyTheCharacterSet) {
  EXPECT_FALSE(connection.connected());
  script.execute();
  ASSERT_TRUE(connection.connected());
  EXPECT_EQ(joinLines(db.statementsOf(connection.threadId())), "SET CHARACTER SET cp1250\n");
}

TEST_F(WebConnectionTest, ScriptSendsEachStatementOnceInOrder) {
  // The lone ";" line is an empty statement and is never sent. Each statement loses its final ";"
  // and is joined to the next with one, so the last one arrives as plain "commit".
  for (const char* line : {"START TRANSACTION;", "SET @ted=NOW();", ";", "commit;"}) script.add(line);
  script.execute();
  // The packet limit is read once; the three statements go in one request.
  EXPECT_EQ(joinLines(db.statementsOf(connection.threadId())),
            "SET CHARACTER SET cp1250\nSELECT @@max_allowed_packet\nSTART TRANSACTION;SET @ted=NOW();commit\n");
  // The request limit is the server's max_allowed_packet less 1024 bytes; for a server reporting
  // 16777216, requestLimit() is 16776192.
  EXPECT_EQ(connection.requestLimit() + 1024, std::stoul(db.query("SELECT @@max_allowed_packet")));
  // A second run does not read the packet limit again, so the only new logged entry is the same
  // joined request.
  script.execute();
  EXPECT_EQ(db.statementsOf(connection.threadId()).back(), "START TRANSACTION;SET @ted=NOW();commit");
  // The lines stay until the caller empties them.
  EXPECT_EQ(script.lines().size(), 4u);

  // A script built as its statements goes the same way, its empty statement never sent; the lines stay.
  SqlScript built = webScript();
  // The empty statement adds nothing, so the request expected below matches the one the fixture's
  // lines produced.
  built.add("");
  built.add("commit");
  // Counting entries before and after shows that the built script costs exactly one request.
  const size_t before = db.statementsOf(connection.threadId()).size();
  // The given script is sent instead of the runner's own lines, which are left as they were.
  script.execute(std::move(built));
  const std::vector<std::string> after = db.statementsOf(connection.threadId());
  EXPECT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back(), "START TRANSACTION;SET @ted=NOW();commit");
  EXPECT_EQ(script.lines().size(), 4u);
  // The server gave its max_allowed_packet: a statement may be as long as a request.
  EXPECT_EQ(connection.statementLimit(), connection.requestLimit());
}

TEST_F(WebConnectionTest, UsesTheCompressedProtocolWhenAsked) {
  // The fixture's settings ask for compression, so its session reports ON.
  query.addSql("SHOW SESSION STATUS LIKE 'Compression'");
  query.open();
  EXPECT_EQ(query.asString("value"), "ON");

  WebSettings plain = settings();
  plain.compress = false;
  WebConnection uncompressed(plain);
  Query other("ZQuery1", uncompressed);
  other.addSql("SHOW SESSION STATUS LIKE 'Compression'");
  other.open();
  // Field names match regardless of case: "value" above and "VALUE" here name the same column.
  EXPECT_EQ(other.asString("VALUE"), "OFF");
}

// The first insert runs before START TRANSACTION and commits on its own. The ROLLBACK undoes only
// ID 2, and ID 3 is never run, which leaves 1 and 4 in the table at the end.
TEST_F(WebConnectionTest, FailingStatementEndsTheScriptAndRollsBack) {
  script.add("INSERT INTO zaci SET ICO='1', ID=1;");
  script.add("START TRANSACTION;");
  script.add("INSERT INTO zaci SET ICO='1', ID=2;");
  script.add("INSERT INTO nic SET a=1;");
  script.add("INSERT INTO zaci SET ICO='1', ID=3;");
  script.add("commit;");
  // A server error is reported as "SQL Error: " followed by the server's own message.
  EXPECT_EQ(errorOf([&] { script.execute(); }), "SQL Error: Table '" + db.database() + ".nic' doesn't exist");
  // One request carried the script; the server stopped at the failing statement (the third row never
  // arrives below), then the rollback went alone.
  EXPECT_EQ(joinLines(db.statementsOf(connection.threadId())),
            "SET CHARACTER SET cp1250\nSELECT @@max_allowed_packet\n"
            "INSERT INTO zaci SET ICO='1', ID=1;START TRANSACTION;INSERT INTO zaci SET ICO='1', ID=2;"
            "INSERT INTO nic SET a=1;INSERT INTO zaci SET ICO='1', ID=3;commit\nROLLBACK\n");

  // A later statement of its own commits at once instead of joining the failed script's transaction.
  query.addSql("INSERT INTO zaci SET ICO='1', ID=4");
  // execSql runs a statement that returns no rows; after the rollback it is in autocommit, so ID 4
  // is stored at once.
  query.execSql();
  connection.close();
  EXPECT_EQ(db.query("SELECT ID FROM zaci ORDER BY ID"), "1\n4\n");
}

TEST_F(WebConnectionTest, RowsReadBackInEveryKind) {
  // Two statements in one call; the second row has NULL in every column that allows it.
  db.exec(
      "INSERT INTO zmeny (ICO, ID, DATUM, DATCAS, TYP, precteno) VALUES "
      "('60418273', 'A1', '2016-01-04', '2016-01-04 07:05:09', 'x', NULL),"
      "('60418273', NULL, NULL, NULL, NULL, NULL);"
      "INSERT INTO uhrady (ICO, ID, CASTKA, UHRAZENO) VALUES ('1', 'a', 25.50, 30.00), ('1', 'b', 1234.56, NULL)");
  query.addSql("select ident, ID, DATUM, DATCAS, TYP, precteno");
  query.addSql("from zmeny order by ident");
  query.open();
  ASSERT_EQ(query.recordCount(), 2);
  // Record numbers count from 1.
  EXPECT_EQ(query.recNo(), 1);
  EXPECT_FALSE(query.eof());
  EXPECT_EQ(query.asString("id"), "A1");
  EXPECT_EQ(query.asInteger("IDENT"), 1);
  EXPECT_EQ(query.asString("ident"), "1");
  EXPECT_EQ(dateLiteral(query.asDateTime("datum")), "2016-01-04");
  EXPECT_EQ(query.asDateTime("DATCAS"), encodeDateTime({2016, 1, 4, 7, 5, 9, 0}));
  // A datetime read as text uses day.month.year without leading zeros and a two-digit minute and
  // second: 2016-01-04 07:05:09 reads "4.1.2016 7:05:09".
  EXPECT_EQ(query.asString("datcas"), "4.1.2016 7:05:09");
  EXPECT_FALSE(query.isNull("typ"));
  EXPECT_TRUE(query.isNull("PRECTENO"));

  query.next();
  EXPECT_EQ(query.recNo(), 2);
  EXPECT_FALSE(query.eof());
  // NULL reads as "" for text, 0 for an integer and 0.0 for a date, and 0.0 is the day 1899-12-30
  // at midnight.
  EXPECT_EQ(query.asString("ID") + "|" + std::to_string(query.asInteger("ID")) + "|" +
                dateLiteral(query.asDateTime("DATUM")) + "|" + dateTimeLiteral(query.asDateTime("DATCAS")),
            "|0|1899-12-30|1899-12-30 00:00:00");
  EXPECT_TRUE(query.isNull("TYP"));
  // Moving past the last row sets eof.
  query.next();
  EXPECT_TRUE(query.eof());
  // An unknown field throws, with the query's name at the front of the message.
  EXPECT_EQ(errorOf([&] { query.asString("nic"); }), "ZQuery1: Field 'nic' not found");
  // first() goes back to row 1 after eof.
  query.first();
  EXPECT_EQ(query.recNo(), 1);
  query.close();

  query.clearSql();
  query.addSql("select CASTKA, UHRAZENO from uhrady order by ID");
  query.open();
  std::string numbers;
  for (; !query.eof(); query.next()) numbers += query.asString("castka") + "/" + query.asString("uhrazeno") + " ";
  // Decimals use a comma and drop trailing zeros: 25.50 reads "25,5" and 30.00 reads "30". A NULL
  // amount reads as an empty string.
  EXPECT_EQ(numbers, "25,5/30 1234,56/ ");
  query.close();

  query.clearSql();
  query.addSql("select * from zaci");
  query.open();
  EXPECT_TRUE(query.eof());
  EXPECT_EQ(query.recordCount(), 0);
  // With no rows, reading a known column gives "" and does not throw.
  EXPECT_EQ(query.asString("jmeno"), "");
}

TEST_F(WebConnectionTest, DateTimesRoundTrip) {
  // A leap day at 23:59:58 checks both the date and the time of day in a round trip.
  const DateTime stamp = encodeDateTime({2024, 2, 29, 23, 59, 58, 0});
  script.add("INSERT INTO skola SET ICO='60418273', poslzmena='" + dateTimeLiteral(stamp) + "', VYLUKA_OD='" +
             dateLiteral(stamp) + "';");
  script.execute();
  query.addSql("select * from skola");
  query.open();
  EXPECT_EQ(query.asDateTime("POSLZMENA"), stamp);
  // The date column drops the time part, leaving midnight of the same day.
  EXPECT_EQ(query.asDateTime("vyluka_od"), encodeDateTime({2024, 2, 29, 0, 0, 0, 0}));
  // A NULL datetime reads back as 0.0.
  EXPECT_EQ(query.asDateTime("precteno"), 0.0);
}

TEST_F(WebConnectionTest, HostileTextsArriveExactlyAsTheyWere) {
  using namespace std::string_literals;
  // The "s" suffix keeps the embedded NUL; a plain literal would end the string at "a".
  const std::vector<std::string> texts = {
      "O'Neil", "C:\\", "x\\'); DELETE FROM zaci; --", "\\\\'';", "a\0b"s, "\"; DROP TABLE zaci; #", "`x`",
  };
  int id = 0;
  std::vector<std::string> statements;
  for (const std::string& text : texts) {
    // Kept without the ";" so they can be compared with the statements split back out of the
    // logged request.
    statements.push_back("INSERT INTO zaci SET ICO='1', ID=" + std::to_string(++id) + ", JMENO=" + webText(text));
    script.add(statements.back() + ";");
  }
  script.execute();
  // Joined into one request, they reach the server as the same statements.
  std::vector<std::string> sent = statementsOfRequests(db.statementsOf(connection.threadId()), Dialect::Web);
  // Drops the first two logged statements, the ones every fresh connection sends before the
  // script.
  sent.erase(sent.begin(), sent.begin() + 2);  // the character set and the packet limit
  EXPECT_EQ(sent, statements);
  query.addSql("select JMENO from zaci order by ID");
  query.open();
  std::vector<std::string> back;
  for (; !query.eof(); query.next()) back.push_back(query.asString("JMENO"));
  // Each text comes back byte for byte, the NUL included, so webText quoted each one fully.
  EXPECT_EQ(back, texts);
}

// A comment could swallow the ";" that joins its statement to the next: such a statement goes alone.
TEST_F(WebConnectionTest, StatementWithACommentGoesAlone) {
  for (const char* line : {"INSERT INTO zaci SET ICO='1', ID=1;", "INSERT INTO zaci SET ICO='1', ID=2 # druhy", ";",
                           "INSERT INTO zaci SET ICO='1', ID=3;", "INSERT INTO zaci SET ICO='1', ID=4;"})
    script.add(line);
  // ID 1 goes alone as well, because the run of joinable statements ends when the commented one
  // arrives; ID 3 and ID 4 are then joined again.
  script.execute();
  EXPECT_EQ(joinLines(db.statementsOf(connection.threadId())),
            "SET CHARACTER SET cp1250\nSELECT @@max_allowed_packet\nINSERT INTO zaci SET ICO='1', ID=1\n"
            "INSERT INTO zaci SET ICO='1', ID=2 # druhy\n"
            "INSERT INTO zaci SET ICO='1', ID=3;INSERT INTO zaci SET ICO='1', ID=4\n");
  EXPECT_EQ(db.query("SELECT ID FROM zaci ORDER BY ID"), "1\n2\n3\n4\n");
}

TEST_F(WebConnectionTest, CzechLettersTravelInWindows1250) {
  // cz converts the source text for the connection, which carries it as cp1250.
  const std::string name = cz("Žluťoučký kůň úpěl ďábelské ódy");
  script.add("INSERT INTO zaci SET ICO='1', ID=1, JMENO=" + webText(name) + ";");
  script.execute();
  // Reading through the database's own client gives the original letters back, so the server
  // stored them as real characters and not as raw bytes.
  EXPECT_EQ(db.query("SELECT JMENO FROM zaci"), "Žluťoučký kůň úpěl ďábelské ódy\n");
  query.addSql("select jmeno from zaci");
  query.open();
  // The query hands back exactly the bytes cz produced, so the conversion holds in both
  // directions.
  EXPECT_EQ(query.asString("JMENO"), name);
}

TEST_F(WebConnectionTest, LoginErrors) {
  WebSettings wrong = settings();
  wrong.password = "wrong";
  WebConnection refused(wrong);
  // A refused login throws, and the connection stays closed.
  const std::string message = errorOf([&] { refused.open(); });
  EXPECT_EQ(message, "SQL Error: Access denied for user 'dazedivEZE'@'127.0.0.1' (using password: YES)");
  EXPECT_FALSE(refused.connected());

  WebSettings nowhere = settings();
  // closedPort gives a port that nothing listens on, so the connect attempt itself fails.
  nowhere.port = static_cast<int>(closedPort());
  WebConnection absent(nowhere);
  // The client's own text; its error number depends on how far the connect got (refused or in progress), and is
  // a Windows Sockets one on Windows.
#ifdef _WIN32
  const std::string refusedOrInProgress = "(?:10061|10035)";
#else
  const std::string refusedOrInProgress = "(?:111|115)";
#endif
  const std::string unreachable = errorOf([&] { absent.open(); });
  // The dots in the address are escaped so that only the literal address matches.
  EXPECT_TRUE(std::regex_match(unreachable, std::regex(R"(SQL Error: Can't connect to server on '127\.0\.0\.1' \()" +
                                                       refusedOrInProgress + R"(\))")))
      << unreachable;

  WebSettings noDatabase = settings();
  noDatabase.database = "stravne_none";
  WebConnection missing(noDatabase);
  // An unknown database is reported with the server's own text.
  EXPECT_EQ(errorOf([&] { missing.open(); }), "SQL Error: Unknown database 'stravne_none'");
}

// Each way a connection or statement fails carries the cause the operator's advice depends on.
TEST_F(WebConnectionTest, FailuresCarryTheirCause) {
  SilentServer silent;
  struct Case {
    const char* name;
    std::function<void(WebSettings&)> change;
    const char* statement;  // sent after opening; nullptr: the opening fails
    const char* cause;
  };
  // An unknown database counts as a refused login, and an unknown host counts the same as a closed
  // port.
  const Case cases[] = {
      {"wrong password", [](WebSettings& s) { s.password = "wrong"; }, nullptr, "login refused"},
      {"unknown database", [](WebSettings& s) { s.database = "stravne_none"; }, nullptr, "login refused"},
      {"nothing listens", [](WebSettings& s) { s.port = static_cast<int>(closedPort()); }, nullptr, "unreachable"},
      {"unknown host", [](WebSettings& s) { s.host = "nowhere.invalid"; }, nullptr, "unreachable"},
      {"server never greets",
       [&](WebSettings& s) {
         s.host = silent.host();
         s.port = silent.port();
         // A one-second connect timeout ends the silent server's case quickly, and it is reported
         // as a timeout rather than as unreachable.
         s.connectTimeout = 1;
       },
       nullptr, "timed out"},
      {"statement too slow", [](WebSettings& s) { s.statementTimeout = 1; }, "SELECT SLEEP(10)", "timed out"},
      {"statement refused", [](WebSettings&) {}, "SELECT * FROM nic", "statement"},
  };
  for (const Case& c : cases) {
    WebSettings s = settings();
    c.change(s);
    // Each case gets a fresh connection, so no case sees another case's failure.
    WebConnection failing(s);
    // Opening and the optional statement run inside one call, so a failure at either stage yields
    // its cause.
    EXPECT_EQ(errorCauseOf([&] {
                failing.open();
                if (c.statement) failing.execute(c.statement);
              }),
              c.cause)
        << c.name;
  }
}

TEST_F(WebConnectionTest, QueryStatementIsItsLinesJoinedWithCrLf) {
  query.addSql("select 1 as a,");
  query.addSql("2 as b;");
  // Lines are joined with CRLF and kept as given, the final ";" included.
  EXPECT_EQ(query.statement(), "select 1 as a,\r\n2 as b;");
  query.open();
  EXPECT_EQ(query.asInteger("b"), 2);
  // What reaches the server is the statement without its final ";".
  EXPECT_EQ(db.statementsOf(connection.threadId()).back(), "select 1 as a,\r\n2 as b");
}

TEST_F(WebConnectionTest, SlowStatementEndsInATimeoutAndTheConnectionStaysDropped) {
  WebSettings limited = settings();
  // A one-second limit on each statement, while the statement below sleeps for ten.
  limited.statementTimeout = 1;
  WebConnection slow(limited);
  slow.open();
  const auto start = std::chrono::steady_clock::now();
  const std::string error = errorOf([&] { slow.execute("SELECT SLEEP(10)"); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A statement timeout is reported as a lost connection and not as a timeout of its own.
  EXPECT_EQ(error, "SQL Error: Lost connection to server during query");
  // Ended by the timeout, before the statement's own 10 s were over.
  EXPECT_GE(seconds, 1.0);
  // The upper bound stays well below the ten-second sleep, so it shows that the limit, not the
  // statement, ended the wait.
  EXPECT_LT(seconds, 9.0);
  // connected() still reports true after the drop, yet the next statement fails because the link
  // is not opened again.
  EXPECT_TRUE(slow.connected());
  EXPECT_NE(errorOf([&] { slow.execute("SELECT 1"); }), "") << "a dropped connection is not reopened";
}

}  // namespace
