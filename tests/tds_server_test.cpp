// The TDS test server driven by FreeTDS's own clients: DB-Library in process, tsql and bsqldb as programs.
#include "support/tds_server.h"

#include <gtest/gtest.h>
#include <sybdb.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1250.h"
#include "support/https_server.h"

namespace {

// One message as onMessage receives it. errors() keeps only those with severity above 10, so
// output from print (severity 0) and the notice about a language change stay out of it.
struct ServerMessage {
  int number;
  int severity;
  std::string text;
};

// DB-Library reports through process-wide handlers; the tests run one at a time.
std::vector<ServerMessage> g_messages;

// Records every server message in g_messages in the order it arrives, storing a null text as
// empty. The return value 0 is what DB-Library expects of a message handler.
int onMessage(DBPROCESS*, DBINT number, int, int severity, char* text, char*, char*, int) {
  g_messages.push_back({int(number), severity, text ? text : ""});
  return 0;
}

// Client-side errors are not recorded. INT_CANCEL makes the failing DB-Library call return FAIL
// rather than end the process, so a refused login shows up as a null proc().
int onError(DBPROCESS*, int, int, int, char*, char*) { return INT_CANCEL; }

/// One DB-Library connection as the program's canteen connection opens it (CP1250, TDS 7.4, host:port).
class Client {
 public:
  // dbinit and both handlers are set again on every construction because the handlers are
  // process-wide. An empty user or password falls back to the server's own. When the login fails,
  // proc_ stays null, which is why each test asserts on proc() before running anything.
  explicit Client(const TdsServer& server, const std::string& user = "", const std::string& password = "") {
    dbinit();
    dberrhandle(onError);
    dbmsghandle(onMessage);
    LOGINREC* login = dblogin();
    DBSETLUSER(login, (user.empty() ? server.user() : user).c_str());
    DBSETLPWD(login, (password.empty() ? server.password() : password).c_str());
    // Texts travel in Windows-1250. Expected Client output with accented letters is therefore
    // wrapped in cz(), while results of server.query are compared as they are written.
    DBSETLCHARSET(login, "CP1250");
    dbsetlversion(login, DBVERSION_74);
    // The login record is freed right after dbopen, whether the connection opened or not.
    proc_ = dbopen(login, server.address().c_str());
    dbloginfree(login);
  }
  // Closing without a commit is what OpenTransactionHoldsOthersOffAndEndsWithItsConnection relies
  // on to end an open transaction.
  ~Client() {
    if (proc_) dbclose(proc_);
  }
  DBPROCESS* proc() const { return proc_; }

  /// Sends sql (Windows-1250) and renders every result set: "[columns]" then one line per row, values
  /// joined by "|", NULL as NULL, texts as their bytes, date-times as yyyy-mm-dd hh:nn:ss.mmm, and after each
  /// statement "(n)" with its row count when it has one. A failing statement gives the line "!".
  std::string run(const std::string& sql) {
    std::string out;
    dbcmd(proc_, sql.c_str());
    // A batch refused as a whole adds one "!" here. The loop below still calls dbresults until
    // NO_MORE_RESULTS, so the connection is ready for the next command.
    if (dbsqlexec(proc_) == FAIL) out += "!\n";
    RETCODE rc;
    // Each dbresults call moves to the next statement's results. A statement that fails adds "!"
    // and the loop goes on, so a failing second insert followed by a count renders as
    // "(1)\n!\n[n]\n1\n(1)\n".
    while ((rc = dbresults(proc_)) != NO_MORE_RESULTS) {
      if (rc == FAIL) {
        out += "!\n";
        continue;
      }
      // Statements without columns, such as INSERT or SET, print no header. An unnamed column
      // prints as an empty name, so a bare count(*) gives "[]".
      if (dbnumcols(proc_) > 0) {
        out += "[";
        for (int c = 1; c <= dbnumcols(proc_); ++c) out += (c > 1 ? "|" : "") + std::string(dbcolname(proc_, c));
        out += "]\n";
      }
      // All rows are read before DBCOUNT is asked for the statement's count.
      while (dbnextrow(proc_) != NO_MORE_ROWS) {
        for (int c = 1; c <= dbnumcols(proc_); ++c) out += (c > 1 ? "|" : "") + value(c);
        out += "\n";
      }
      // DBCOUNT is negative for statements that report no count, so a batch made only of SET
      // statements renders as the empty string.
      if (DBCOUNT(proc_) >= 0) out += "(" + std::to_string(DBCOUNT(proc_)) + ")\n";
    }
    return out;
  }

  // Renders column c of the current row. Only a null pointer together with zero length counts as
  // NULL. A zero-length text such as space(0) renders empty only if dbdata still gives a pointer.
  // int and datetime are formatted here, char data is copied byte for byte, and every other type
  // goes through dbconvert.
  std::string value(int c) const {
    BYTE* data = dbdata(proc_, c);
    DBINT len = dbdatlen(proc_, c);
    if (!data && len == 0) return "NULL";
    switch (dbcoltype(proc_, c)) {
      case SYBINT4:
        return std::to_string(*reinterpret_cast<DBINT*>(data));
      case SYBDATETIME: {
        DBDATEREC d;
        dbdatecrack(proc_, &d, reinterpret_cast<DBDATETIME*>(data));
        char buf[64];
        // The +1 assumes dbdatecrack counts months from zero. Milliseconds always take three
        // digits, so 07:05:09 renders as 07:05:09.000.
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.dateyear, d.datemonth + 1, d.datedmonth,
                      d.datehour, d.dateminute, d.datesecond, d.datemsecond);
        return buf;
      }
      case SYBCHAR:
        // Both varchar and char arrive as SYBCHAR. A char(10) value keeps its blanks, so 'Novák'
        // comes back followed by five spaces.
        return std::string(reinterpret_cast<char*>(data), size_t(len));
      default: {
        char buf[100];
        // Other types are converted into at most 100 characters, for example decimal(10,2) 1234.5
        // becomes 1234.50. A negative result from dbconvert yields an empty string.
        DBINT n = dbconvert(proc_, dbcoltype(proc_, c), data, len, SYBCHAR, reinterpret_cast<BYTE*>(buf), sizeof buf);
        return std::string(buf, size_t(std::max<DBINT>(n, 0)));
      }
    }
  }

 private:
  // Stays null when the login failed; run and value need a connection that opened.
  DBPROCESS* proc_ = nullptr;
};

// Joins messages above severity 10 as "number/severity: text" lines, for example "208/16: Invalid
// object name 'dba.nic'.". An error-free run therefore gives the empty string.
std::string errors() {
  std::string out;
  for (const auto& m : g_messages)
    if (m.severity > 10) out += std::to_string(m.number) + "/" + std::to_string(m.severity) + ": " + m.text + "\n";
  return out;
}

class TdsServerTest : public ::testing::Test {
 protected:
  // g_messages outlives each test, so every test starts with it empty. Tests that check several
  // statements clear it again before each one.
  void SetUp() override { g_messages.clear(); }
};

// GO splits the script into batches, so typy exists before rows go into it. The dba tables are
// filled without being created here. The times 2015-11-30, 23:59:59 on that day, and 2015-12-01
// probe comparisons against midnight.
const char* const kFixture = R"(
CREATE TABLE dbo.typy (n int NULL, v varchar(30) NULL, c char(10) NULL, d datetime NULL, m decimal(10,2) NULL)
INSERT INTO typy VALUES (7, 'Příliš žluťoučký kůň', 'Novák', '2016-01-04 07:05:09', 1234.5)
INSERT INTO typy (n) VALUES (NULL)
GO
INSERT INTO dba.kqjidelnicek (ident, DATUM, jidlo, PRECTENO, DATCAS) VALUES
 (1, '2024-02-12', '1', NULL, '2024-02-01 08:00:00'),
 (2, '2024-02-12', '2', '2024-02-10 10:00:00', '2024-02-11 09:00:00'),
 (3, '2024-02-13', '1', '2024-02-10 10:00:00', '2024-02-09 09:00:00')
INSERT INTO dba.kqprehled (ID, jidlo, DATUM, JINE, STAV) VALUES
 ('1', '1', '2015-11-30', '', 'V'), ('2', '1', '2015-11-30 23:59:59', '', 'V'), ('3', '1', '2015-12-01', '', 'V')
INSERT INTO dba.kqobjed (ID, jidlo, DATUM, JINE, OBJ) VALUES
 ('1', '1', '2024-02-16', '', '1'), ('1', '1', '2024-02-14', '', '1'), ('1', '1', '2024-02-15', 'X', '1')
)";

TEST_F(TdsServerTest, LoginIsCheckedAndOnlyTheServedDatabaseCanBeUsed) {
  TdsServer server;
  {
    Client wrong(server, "sa", "wrong");
    EXPECT_EQ(wrong.proc(), nullptr);
    EXPECT_EQ(errors(), "18456/14: Login failed for user 'sa'.\n");
  }
  // Drops the failed login's messages so that the later errors() holds only the 911 message.
  g_messages.clear();
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  EXPECT_EQ(dbuse(client.proc(), server.database().c_str()), SUCCEED);
  EXPECT_EQ(client.run("use jina_databaze"), "!\n");
  EXPECT_EQ(errors(),
            "911/16: Database 'jina_databaze' does not exist. Make sure that the name is entered correctly.\n");
  EXPECT_STREQ(dbname(client.proc()), server.database().c_str());
}

TEST_F(TdsServerTest, ConnectionOpeningStatementsAreAcceptedAndQuotedIdentifiersTakeEffect) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // Each opening statement must succeed and produce no output, since SET statements and a false IF
  // give neither columns nor a row count.
  EXPECT_EQ(client.run("set textsize 2147483647 set quoted_identifier on"), "");
  EXPECT_EQ(client.run("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"), "");
  EXPECT_EQ(client.run("SET DATEFORMAT ymd"), "");
  // The alias, schema and table are written in double quotes, which only parse as names once
  // quoted_identifier took effect. kqzaci is empty on a fresh server, hence 0.
  EXPECT_EQ(client.run("select count(*) as \"pocet\" from \"dba\".\"kqzaci\""), "[pocet]\n0\n(1)\n");
  EXPECT_EQ(client.run("if @@trancount > 0 rollback"), "");
  EXPECT_EQ(errors(), "");
}

TEST_F(TdsServerTest, ValuesComeBackInTheirDeclaredTypesAsWindows1250) {
  TdsServer server(kFixture);
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // Ordering by n desc puts the all-NULL row last. The char(10) column comes back padded to ten
  // characters, and the decimal comes back with two places.
  ASSERT_EQ(client.run("select n, v, c, d, m from typy order by n desc"),
            cz("[n|v|c|d|m]\n7|Příliš žluťoučký kůň|Novák     |2016-01-04 07:05:09.000|1234.50\n"
               "NULL|NULL|NULL|NULL|NULL\n(2)\n"));
  const int expected[] = {SYBINT4, SYBCHAR, SYBCHAR, SYBDATETIME, SYBDECIMAL};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(dbcoltype(client.proc(), c), expected[c - 1]) << "column " << c;
  // max, count and min keep the types of their arguments; the first two columns are checked below.
  EXPECT_EQ(client.run("select max(d) as mx, count(*) as pocet, space(0) as s, min(m) as mm from typy"),
            "[mx|pocet|s|mm]\n2016-01-04 07:05:09.000|2||1234.50\n(1)\n")
      << "space(0) is the empty text, read as a zero-length value";
  // dbcoltype still describes the last result set that run read.
  EXPECT_EQ(dbcoltype(client.proc(), 1), SYBDATETIME);
  EXPECT_EQ(dbcoltype(client.proc(), 2), SYBINT4);
  // The stored value is mixed case and has no trailing blanks, so this match needs both
  // case-insensitive comparison and trailing blanks ignored.
  EXPECT_EQ(client.run(cz("select n from typy where v = 'PŘÍLIŠ žluťoučký kůň  '")), "[n]\n7\n(1)\n")
      << "text compares without regard to case and trailing blanks";
  // len ignores trailing blanks and gives 5, not 10, while concatenation keeps them. The row
  // therefore reads as the padded ten characters, the '|' that was added, run's separator '|', and
  // then 5.
  EXPECT_EQ(client.run(cz("select c + '|' as p, len(c) as l from typy where c = 'NOVÁK' and c like 'nov_k'")),
            cz("[p|l]\nNovák     ||5\n(1)\n"))
      << "a char(10) value holds its blanks, which comparisons and LIKE ignore";
  EXPECT_EQ(errors(), "");
}

TEST_F(TdsServerTest, CzechTextComparesAndSortsWithoutRegardToCase) {
  TdsServer server(
      "INSERT INTO dba.kqzaci (ident, jmeno) VALUES (1, 'Cibulka'), (2, 'Čermák'), (3, 'Chalupa'), "
      "(4, 'Hruška'), (5, 'ábel'), (6, 'Abel'), (7, 'Žák'), (8, 'Zeman'), (9, 'Řehoř'), (10, 'Rada')");
  // Results of server.query are UTF-8 lines with a header and no cz(). The order shows Czech
  // rules: Ch sorts after H, Č, Ř and Ž follow their base letters, and Abel precedes ábel.
  EXPECT_EQ(server.query("select jmeno from dba.kqzaci order by jmeno"),
            "jmeno\nAbel\nábel\nCibulka\nČermák\nHruška\nChalupa\nRada\nŘehoř\nZeman\nŽák\n");
  // 'č%' finds Čermák whatever the case, and '%ŘEH%' finds Řehoř. 'ABEL ' with its trailing blank
  // equals Abel (ident 6) but not the accented ábel.
  EXPECT_EQ(server.query("select ident from dba.kqzaci where jmeno like 'č%' or jmeno like '%ŘEH%' or jmeno = 'ABEL '"),
            "ident\n2\n6\n9\n");
}

TEST_F(TdsServerTest, CanteenConditionsOnNullsAndDates) {
  TdsServer server(kFixture);
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // Without ANSI null handling, PRECTENO=null matches ident 1, whose PRECTENO is null.
  // PRECTENO<DATCAS is false when a side is null, leaving ident 2. '2015-11-30' means midnight, so
  // the row stamped 23:59:59 on that day is later than it.
  struct Case {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"select ident from dba.kqjidelnicek WHERE PRECTENO=null", "[ident]\n1\n(1)\n"},
      {"select ident from dba.kqjidelnicek WHERE PRECTENO<DATCAS", "[ident]\n2\n(1)\n"},
      {"select ID from dba.kqprehled\r\n where datum > '2015-11-30'", "[ID]\n2\n3\n(2)\n"},
      {"select ID from dba.kqprehled where datum > '2015-11-30 23:59:59'", "[ID]\n3\n(1)\n"},
      {"select max(datum) as ddd from dba.kqobjed", "[ddd]\n2024-02-16 00:00:00.000\n(1)\n"},
      {"select max(datum) mxdat from dba.kqobjed where jine=space(0) and datum < '2024-02-16'",
       "[mxdat]\n2024-02-14 00:00:00.000\n(1)\n"},
      {"select max(datum) mxdat from dba.kqobjed where datum < '2000-01-01'", "[mxdat]\nNULL\n(1)\n"},
      {"select jidlo, count(*) as n from dba.kqjidelnicek group by jidlo order by n desc",
       "[jidlo|n]\n1|2\n2|1\n(2)\n"},
      {"select top 0 * from dba.kqzmeny", "[ICO|ID|DATUM|SKUPINA|JIDLO|OBJ_P|OBJ_N|DATCAS|TYP]\n(0)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(client.run(c.sql), c.rows) << c.sql;
  EXPECT_EQ(errors(), "");

  // SET ANSI_NULLS ON applies to the select that follows it in the same batch. The unnamed
  // count(*) column prints as "[]".
  EXPECT_EQ(client.run("set ansi_nulls on select count(*) from dba.kqjidelnicek WHERE PRECTENO=null"), "[]\n0\n(1)\n")
      << "with ANSI null comparison switched on, = NULL is never true";
}

// "user options" 32 start every session with ANSI_NULLS on, as on SQL Server, until the session turns it off.
TEST_F(TdsServerTest, UserOptionsStartSessionsWithAnsiNullsOn) {
  // The same fixture as CanteenConditionsOnNullsAndDates, with 32 passed as the user options.
  // ANSI_NULLS is on from login, so PRECTENO=null counts 0 rows. Turning it off in the batch
  // brings back the one row with a null PRECTENO.
  TdsServer server(kFixture, "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", {"us_english", false, 32});
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  const char* const count = "select count(*) as n from dba.kqjidelnicek WHERE PRECTENO=null";
  EXPECT_EQ(client.run(count), "[n]\n0\n(1)\n");
  EXPECT_EQ(client.run(std::string("SET ANSI_NULLS OFF ") + count), "[n]\n1\n(1)\n");
  EXPECT_EQ(errors(), "");
}

TEST_F(TdsServerTest, CzechLoginReadsDashedDatesAsYearDayMonthAndCutsLongTextsSilently) {
  // A session that logs in with the czech language and an empty setup script.
  TdsServer server("", "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", {"czech"});
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // The login's language-change message (number 5703) comes with text in the session language,
  // hence the comparison through cz().
  std::string infos;
  for (const auto& m : g_messages)
    if (m.number == 5703) infos += m.text + "\n";
  EXPECT_EQ(infos, cz("Changed language setting to čeština.\n"));
  g_messages.clear();
  // Under czech, dashed dates read as year-day-month. '2026-02-01' is 2 January, and '2026-12-13'
  // fails because month 13 is out of range. The unseparated form and the T form stay
  // year-month-day. Without ANSI_WARNINGS, a 12-character text put into a 10-character column
  // silently loses its last two characters.
  struct Case {
    const char* sql;
    const char* result;
    const char* errors;
  } cases[] = {
      {"select cast('2026-02-01' as datetime) as d", "[d]\n2026-01-02 00:00:00.000\n(1)\n", ""},
      {"select cast('2026-02-01 10:11:12' as datetime) as d", "[d]\n2026-01-02 10:11:12.000\n(1)\n", ""},
      {"select cast('20260201' as datetime) as d", "[d]\n2026-02-01 00:00:00.000\n(1)\n", ""},
      {"select cast('2026-02-01T10:11:12' as datetime) as d", "[d]\n2026-02-01 10:11:12.000\n(1)\n", ""},
      {"select cast('2026-12-13' as datetime) as d", "!\n",
       "242/16: The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.\n"},
      {"set dateformat ymd select cast('2026-02-01' as datetime) as d", "[d]\n2026-02-01 00:00:00.000\n(1)\n", ""},
      {"set dateformat dmy select cast('2026-02-01' as datetime) as d", "[d]\n2026-01-02 00:00:00.000\n(1)\n", ""},
      {"set language us_english select cast('2026-02-01' as datetime) as d", "[d]\n2026-02-01 00:00:00.000\n(1)\n", ""},
      {"set language Czech select cast('2026-02-01' as datetime) as d", "[d]\n2026-01-02 00:00:00.000\n(1)\n", ""},
      {"insert into dba.kqzmeny (ID, JIDLO) values ('1', '123456789012')", "(1)\n", ""},
      {"update dba.kqzmeny set ID = JIDLO + 'xy'", "(1)\n", ""},
      {"select ID, JIDLO from dba.kqzmeny", "[ID|JIDLO]\n1234567890|1234567890\n(1)\n", ""},
      {"set ansi_warnings on insert into dba.kqzmeny (ID, JIDLO) values ('2', '123456789012')", "!\n",
       "8152/16: String or binary data would be truncated.\n"},
      {"update dba.kqzmeny set ID = JIDLO + 'xy'", "!\n", "8152/16: String or binary data would be truncated.\n"},
      {"select cast('123456789012' as varchar(10)) as v, count(*) as n from dba.kqzmeny", "[v|n]\n1234567890|1\n(1)\n",
       ""},
  };
  // The cases share one session, so SET statements carry over. set language Czech restores the
  // login's reading of dates, and ANSI_WARNINGS, once switched on, also makes the following update
  // fail with 8152.
  for (const Case& c : cases) {
    g_messages.clear();
    EXPECT_EQ(client.run(c.sql), c.result) << c.sql;
    EXPECT_EQ(errors(), c.errors) << c.sql;
  }
  g_messages.clear();
  // Switching back yields exactly one message: the informational notice about the language change.
  client.run("set language us_english");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].text, "Changed language setting to us_english.");
}

TEST_F(TdsServerTest, UpdateMarksOneRowWithTheServerClock) {
  TdsServer server(kFixture);
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // The stamp is rounded to 1/300 s, so it may reach into the second after the statement.
  auto localNow = [](int seconds) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + seconds;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return std::string(text);
  };
  const std::string before = localNow(0);
  // The trailing ';' must be accepted, and the update reports one row.
  EXPECT_EQ(client.run("UPDATE dba.kqjidelnicek SET PRECTENO=GETDATE() WHERE ident=1;"), "(1)\n");
  const std::string after = localNow(1);
  // ident 1 held the only null PRECTENO, so no row is left.
  EXPECT_EQ(client.run("select ident from dba.kqjidelnicek WHERE PRECTENO=null"), "[ident]\n(0)\n");
  // server.query prints "PRECTENO\n" before the value. substr(9, 19) skips those nine characters
  // and keeps yyyy-mm-dd hh:mm:ss, without the milliseconds.
  const std::string stamp = server.query("select PRECTENO from dba.kqjidelnicek where ident=1").substr(9, 19);
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

// The change import's statement: header lines, then nine value lines per change, "," between changes, CR LF
// after every line and no ";".
std::string changeImport(int rows, int firstId = 0) {
  // Row k gets ID firstId + k, so consecutive chunks continue the numbering. TYP alternates: 'i'
  // for even k, 'm' for odd. For example, changeImport(2, 1000) gives IDs 1000 and 1001 with TYP i
  // and m. cz() keeps 'Třída' in Windows-1250 like the rest of what Client sends.
  std::string sql =
      "INSERT INTO dba.kqzmeny\r\n ([ICO],[ID],[DATUM],[SKUPINA],\r\n "
      "[JIDLO],[OBJ_P],[OBJ_N],[DATCAS],[TYP])\r\nVALUES \r\n";
  for (int k = 0; k < rows; ++k) {
    if (k > 0) sql += ",\r\n";
    sql += "('60418273',\r\n'" + std::to_string(firstId + k) + "',\r\n'2024-02-16',\r\n" + cz("'Třída'") +
           ",\r\n'1',\r\n'0',\r\n'1',\r\n"
           "'2024-02-15 10:11:12',\r\n'" +
           (k % 2 ? "m" : "i") + "')\r\n";
  }
  return sql;
}

// changeImport() rows in INSERTs of at most 1000 rows inside one transaction, as one batch.
std::string chunkedChangeImport(int rows) {
  // For 2500 rows the loop adds chunks of 1000, 1000 and 500 starting at IDs 0, 1000 and 2000,
  // giving three row counts. With XACT_ABORT ON, a failing row ends the whole transaction, as
  // ExplicitTransactionsCommitOrRollBackAsAWhole shows.
  std::string sql = "SET XACT_ABORT ON\r\nBEGIN TRANSACTION\r\n";
  for (int done = 0; done < rows; done += 1000) sql += changeImport(std::min(1000, rows - done), done);
  return sql + "COMMIT TRANSACTION";
}

TEST_F(TdsServerTest, ErrorsCarryTheServersNumbersAndTexts) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"select * from dba.nic", "208/16: Invalid object name 'dba.nic'.\n"},
      {"select nic from dba.kqzaci", "207/16: Invalid column name 'nic'.\n"},
      {"select * form dba.kqzaci", "102/15: Incorrect syntax near 'form'.\n"},
      {"select * from dba.kqzaci where", "156/15: Incorrect syntax near the keyword 'where'.\n"},
      {"insert into dba.kqzmeny (DATUM) values ('2024-02-30')",
       "242/16: The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.\n"},
      {"insert into dba.kqzmeny (DATUM) values ('16.2.2024')",
       "241/16: Conversion failed when converting date and/or time from character string.\n"},
      {"set ansi_warnings on insert into dba.kqzmeny (TYP) values ('ab')",
       "8152/16: String or binary data would be truncated.\n"},
      {"select jmeno, count(*) from dba.kqzaci",
       "8120/16: Column 'dba.kqzaci.jmeno' is invalid in the select list because it is not contained in either an "
       "aggregate function or the GROUP BY clause.\n"},
      {"select * from dba.kqzaci z join dba.kqobjed o on z.id = o.id",
       "156/15: Incorrect syntax near the keyword 'join'.\n"},
      {"drop table dbo.nic",
       "3701/11: Cannot drop the table 'dbo.nic', because it does not exist or you do not have permission.\n"},
      {"insert into dba.kqzaci (ident) values (1) insert into dba.kqzaci (ident) values (1)",
       "2627/14: Violation of PRIMARY KEY constraint 'PK_kqzaci'. Cannot insert duplicate key in object "
       "'dba.kqzaci'.\n"},
  };
  // Messages are cleared before each case so that its errors() holds only its own line. Each
  // number and severity is checked together with the text, for example 207/16 for an unknown
  // column and 102/15 for a misspelt keyword. A join is refused as a syntax error.
  for (const Case& c : cases) {
    g_messages.clear();
    client.run(c.sql);
    EXPECT_EQ(errors(), c.error) << c.sql;
  }
  g_messages.clear();
  // A quote left open after a 1000-row statement must still be caught as a single message, number
  // 105, with no row kept from the valid part.
  EXPECT_EQ(client.run(changeImport(1000) + "'"), "!\n") << "an unclosed quote after a big statement";
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].number, 105);
  // Only the failed cases inserted into kqzmeny, so a count of 0 shows that none of their rows
  // stayed.
  EXPECT_EQ(client.run("select count(*) from dba.kqzmeny"), "[]\n0\n(1)\n") << "failed inserts leave nothing";
}

TEST_F(TdsServerTest, TwentyThousandRowsInOneBatchAreLoggedExactly) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // Empties the log so that batches() below holds only the one batch sent here.
  server.clearLog();
  const std::string sql = chunkedChangeImport(20000);
  const auto start = std::chrono::steady_clock::now();
  std::string counts;
  // 20000 rows in chunks of 1000 report twenty counts of 1000. The SET and transaction statements
  // add nothing to run's output.
  for (int k = 0; k < 20; ++k) counts += "(1000)\n";
  EXPECT_EQ(client.run(sql), counts);
  // The whole batch, conversion and logging included, must finish within 20 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const std::vector<std::string> batches = server.batches();
  ASSERT_EQ(batches.size(), 1u);
  // The log keeps the batch as one entry in UTF-8, so the Windows-1250 text that was sent is
  // converted before the byte-for-byte comparison.
  EXPECT_TRUE(batches[0] == utf8FromCp1250(sql)) << "the log holds the batch byte for byte, in UTF-8";
  // max(ID) is 9999 rather than 19999 because ID compares as text, and '9999' sorts after '19999'.
  // min(TYP) is 'i' because both letters occur.
  EXPECT_EQ(server.query("select count(*) as n, max(ID) as mx, min(TYP) as t from dba.kqzmeny where SKUPINA = 'Třída' "
                         "and DATUM = '2024-02-16' and DATCAS = '2024-02-15 10:11:12'"),
            "n|mx|t\n20000|9999|i\n");
  // ID 19999 comes from an odd k within its chunk, so its TYP is 'm'. DATUM comes back as a full
  // datetime.
  EXPECT_EQ(server.query("select ICO, ID, DATUM, SKUPINA, TYP from dba.kqzmeny where ID = '19999'"),
            "ICO|ID|DATUM|SKUPINA|TYP\n60418273|19999|2024-02-16 00:00:00.000|Třída|m\n");
}

TEST_F(TdsServerTest, ValuesListTakesAtMostAThousandRowsAndAFailingBatchRunsNothing) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // Exactly 1000 rows in one VALUES list is still allowed.
  EXPECT_EQ(client.run(changeImport(1000)), "(1000)\n");
  EXPECT_EQ(errors(), "");
  // 1001 rows exceed the limit, and the error comes before anything runs. The leading delete does
  // not run either, so the earlier 1000 rows stay.
  EXPECT_EQ(client.run("delete from dba.kqzmeny " + changeImport(1001)), "!\n");
  EXPECT_EQ(errors(),
            "10738/15: The number of row value expressions in the INSERT statement exceeds the maximum allowed "
            "number of 1000 row values.\n");
  EXPECT_EQ(client.run("select count(*) as n from dba.kqzmeny"), "[n]\n1000\n(1)\n")
      << "the refused batch ran none of its statements";
}

TEST_F(TdsServerTest, EmptyTextIsZeroAsAnInteger) {
  // Row 3 has an empty jmeno; row 4 has a single blank and id 0.
  TdsServer server("INSERT INTO dba.kqzaci (ident, id, jmeno) VALUES (3, 3, ''), (4, 0, ' ')");
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // Empty or blank text converts to int 0. So 3 = '' is false, and id = jmeno holds only for row
  // 4, whose id is 0. Row 3's id of 3 does not equal the 0 that its empty jmeno converts to.
  struct Case {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"select cast('' as int) as a, cast('  ' as smallint) as b", "[a|b]\n0|0\n(1)\n"},
      {"select count(*) as n from dba.kqzaci where 3 = ''", "[n]\n0\n(1)\n"},
      {"select ident from dba.kqzaci where id = jmeno", "[ident]\n4\n(1)\n"},
      {"select ident from dba.kqzaci where id = ''", "[ident]\n4\n(1)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(client.run(c.sql), c.rows) << c.sql;
  EXPECT_EQ(errors(), "");
  // A text that is no number, unlike the empty one, fails with 245.
  EXPECT_EQ(client.run("select cast('x' as int) as a"), "!\n");
  EXPECT_EQ(errors(), "245/16: Conversion failed when converting the varchar value 'x' to data type int.\n");
}

TEST_F(TdsServerTest, ExplicitTransactionsCommitOrRollBackAsAWhole) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // 'ab' is too long for TYP (ErrorsCarryTheServersNumbersAndTexts gets 8152 for it), so this
  // statement fails once ANSI_WARNINGS is on.
  const std::string tooLong = "INSERT INTO dba.kqzmeny (TYP) VALUES ('ab')\r\n";
  client.run("SET ANSI_WARNINGS ON");  // a too long text then fails its statement
  // rowsAfter is the count left once the batch ends. With XACT_ABORT ON, the 1000 rows inserted
  // before the failure are rolled back to 0. With it OFF, the 3 rows stay and the COMMIT still
  // runs, leaving @@trancount at 0.
  struct Case {
    std::string name, sql, result, errors;
    int rowsAfter;
  } cases[] = {
      {"committed", chunkedChangeImport(2500), "(1000)\n(1000)\n(500)\n", "", 2500},
      {"XACT_ABORT ON: a failing statement rolls the transaction back and ends the batch",
       "SET XACT_ABORT ON BEGIN TRANSACTION " + changeImport(1000) + tooLong + changeImport(5) + "COMMIT TRANSACTION",
       "(1000)\n!\n", "8152/16: String or binary data would be truncated.\n", 0},
      {"XACT_ABORT OFF: only the failing statement ends",
       "SET XACT_ABORT OFF BEGIN TRAN " + changeImport(3) + tooLong + "COMMIT", "(3)\n!\n",
       "8152/16: String or binary data would be truncated.\n", 3},
      {"rolled back", "BEGIN TRANSACTION " + changeImport(3) + " ROLLBACK TRANSACTION", "(3)\n", "", 0},
      {"commit without begin", "COMMIT TRANSACTION", "!\n",
       "3902/16: The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.\n", 0},
  };
  // After each case no transaction may remain open. The table is then emptied so the next case
  // starts from zero rows.
  for (const Case& c : cases) {
    g_messages.clear();
    EXPECT_EQ(client.run(c.sql), c.result) << c.name;
    EXPECT_EQ(errors(), c.errors) << c.name;
    EXPECT_EQ(client.run("select @@trancount as t, count(*) as n from dba.kqzmeny"),
              "[t|n]\n0|" + std::to_string(c.rowsAfter) + "\n(1)\n")
        << c.name;
    client.run("delete from dba.kqzmeny");
  }
}

TEST_F(TdsServerTest, OpenTransactionHoldsOthersOffAndEndsWithItsConnection) {
  TdsServer server;
  auto holder = std::make_unique<Client>(server);
  ASSERT_NE(holder->proc(), nullptr);
  // The transaction stays open once the batch is over, so @@trancount reads 1.
  EXPECT_EQ(holder->run("BEGIN TRANSACTION " + changeImport(2) + " select @@trancount as t"), "(2)\n[t]\n1\n(1)\n");
  std::string seen;
  // This query from another connection has to wait for the open transaction; seen stays empty
  // until it returns.
  std::thread other([&] { seen = server.query("select count(*) as n from dba.kqzmeny"); });
  // The check assumes 300 ms would have been enough for a query that was not held back.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(seen, "") << "another connection waits for the transaction";
  holder.reset();  // the client goes away without a commit
  other.join();
  // Closing the connection without a commit undid the two inserts, so the waiting query counts 0.
  EXPECT_EQ(seen, "n\n0\n");
}

TEST_F(TdsServerTest, CharBuildsTextsThatLiteralsCannotCarry) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // CHAR(0) puts a zero byte inside a text, and '' gives an apostrophe. CHAR(256) lies outside 0
  // to 255 and gives NULL, which turns the whole SKUPINA concatenation into NULL.
  EXPECT_EQ(client.run("INSERT INTO dba.kqzmeny (JIDLO, SKUPINA) VALUES ('a'+CHAR(0)+'b''c', CHAR(138)+CHAR(256))"),
            "(1)\n");
  // The zero byte is appended on its own because a string literal would end at it.
  EXPECT_EQ(client.run("select JIDLO, SKUPINA from dba.kqzmeny"),
            std::string("[JIDLO|SKUPINA]\na") + '\0' + "b'c|NULL\n(1)\n");
  // CHAR('65') converts its text argument to 65, giving 'A'. CHAR(138) comes back as the single
  // byte 0x8a.
  EXPECT_EQ(client.run("select CHAR(138) + CHAR(32) + CHAR('65') as t"), "[t]\n\x8a A\n(1)\n");
  EXPECT_EQ(errors(), "");
}

TEST_F(TdsServerTest, SeveralResultSetsAndMessagesInOneBatch) {
  TdsServer server(kFixture);
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // print adds nothing to run's output, only a severity 0 message, which errors() would leave out.
  EXPECT_EQ(
      client.run("select count(*) as a from dba.kqobjed print 'hotovo' select ID from dba.kqprehled where ID = '3'"),
      "[a]\n3\n(1)\n[ID]\n3\n(1)\n");
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back().text, "hotovo");
  EXPECT_EQ(g_messages.back().severity, 0);

  // A duplicate key ends only its statement; an unknown table ends the batch.
  EXPECT_EQ(client.run("insert into dba.kqzaci (ident) values (1) insert into dba.kqzaci (ident) values (1) "
                       "select count(*) as n from dba.kqzaci"),
            "(1)\n!\n[n]\n1\n(1)\n");
  // After the error for dba.nic, select 2 as m never runs, so the output ends at the "!".
  EXPECT_EQ(client.run("select count(*) as n from dba.kqzaci select * from dba.nic select 2 as m"), "[n]\n1\n(1)\n!\n");
}

TEST_F(TdsServerTest, CancelledResultLeavesTheConnectionUsable) {
  TdsServer server;
  Client client(server);
  ASSERT_NE(client.proc(), nullptr);
  // 20000 rows make a result far longer than the single row read below.
  client.run(chunkedChangeImport(20000));
  dbcmd(client.proc(), "select * from dba.kqzmeny");
  ASSERT_EQ(dbsqlexec(client.proc()), SUCCEED);
  ASSERT_EQ(dbresults(client.proc()), SUCCEED);
  ASSERT_EQ(dbnextrow(client.proc()), REG_ROW);
  // dbcancel discards the rest of the result. The count afterwards shows that the connection
  // answers its next command and that all rows were stored.
  EXPECT_EQ(dbcancel(client.proc()), SUCCEED);
  EXPECT_EQ(client.run("select count(*) as n from dba.kqzmeny"), "[n]\n20000\n(1)\n");
}

TEST_F(TdsServerTest, ConnectionsAreServedSideBySide) {
  TdsServer server;
  // Two connections open at the same time. What a inserts outside a transaction is visible to b at
  // once.
  Client a(server), b(server);
  ASSERT_NE(a.proc(), nullptr);
  ASSERT_NE(b.proc(), nullptr);
  EXPECT_EQ(a.run("insert into dba.kqzaci (ident, jmeno) values (12, 'A')"), "(1)\n");
  EXPECT_EQ(b.run("select ident, jmeno from dba.kqzaci"), "[ident|jmeno]\n12|A\n(1)\n");
  EXPECT_EQ(a.run("delete from dba.kqzaci"), "(1)\n");
}

TEST_F(TdsServerTest, CommandLineClientsAreServed) {
  TdsServer server(kFixture);
  // The pid keeps concurrent runs from sharing one input file, and Remove deletes it however the
  // test ends.
  const std::string input = ::testing::TempDir() + "/tds_server_test." + std::to_string(getpid()) + ".sql";
  std::ofstream(input) << "select ident, jidlo from dba.kqjidelnicek where PRECTENO=null\n";
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } removeInput{input};
  // TDSVER sets bsqldb's protocol version, and the password is single-quoted for the shell. 2>&1
  // brings error output into out, where a server error would show as Msg.
  const std::string command = "TDSVER=7.4 bsqldb -S " + server.address() + " -U " + server.user() + " -D " +
                              server.database() + " -i " + input + " -P '" + server.password() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  EXPECT_NE(out.find("ident"), std::string::npos) << out;
  EXPECT_NE(out.find("1"), std::string::npos) << out;
  EXPECT_EQ(out.find("Msg"), std::string::npos) << out;
  // bsqldb sends the file's contents, newline included, as exactly one batch.
  ASSERT_EQ(server.batches().size(), 1u) << server.log();
  EXPECT_EQ(server.batches()[0], "select ident, jidlo from dba.kqjidelnicek where PRECTENO=null\n");
}

// tsql against a server not supporting, offering and requiring encryption, with each of FreeTDS's own levels
// ("off" asks for none, "request" takes what is offered, "require" insists on the whole session).
TEST_F(TdsServerTest, TsqlNegotiatesEncryptionInPrelogin) {
  TestCa ca;
  const struct {
    const char* server;
    const char* client;
    bool served;
  } cases[] = {
      {"not-supported", "off", true}, {"not-supported", "request", true}, {"not-supported", "require", false},
      {"offer", "off", true},         {"offer", "request", true},         {"offer", "require", true},
      {"require", "off", false},      {"require", "request", true},       {"require", "require", true},
  };
  const std::string conf = ::testing::TempDir() + "/tds_server_test." + std::to_string(getpid()) + ".conf";
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } removeConf{conf};
  // Each case gets a fresh server with its own encryption setting and the test CA's certificate
  // and key. tsql finds the entry zkouska through FREETDSCONF, which points at a config naming the
  // client's encryption level.
  for (const auto& c : cases) {
    TdsSession session;
    session.encryption = c.server;
    session.certFile = ca.certFile();
    session.keyFile = ca.keyFile();
    TdsServer server("", "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", session);
    std::ofstream(conf) << "[zkouska]\n\thost = 127.0.0.1\n\tport = " << server.port()
                        << "\n\ttds version = 7.4\n\tencryption = " << c.client << "\n";
    const std::string command =
        "printf 'select 40+2 as x\\ngo\\nexit\\n' | FREETDSCONF=" + conf + " tsql -S zkouska -U sa -P 'Kpt#5093' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    const std::string what = std::string(c.server) + " / " + c.client + ":\n" + out;
    // Only a session that was established answers 42. A refused negotiation also leaves the
    // server's log without a batch.
    EXPECT_EQ(c.served, out.find("\n42\n") != std::string::npos) << what;
    EXPECT_EQ(c.served ? 1u : 0u, server.batches().size()) << what;
  }
}

// nvarchar and nchar travel as SQL Server sends them: UCS-2, so a UTF-8 client reads characters that
// Windows-1250 lacks, and an nchar is padded to its length in characters.
TEST_F(TdsServerTest, UnicodeColumnsTravelAsUcs2) {
  // a is nvarchar, b is nchar(4) and c is varchar. All three receive the same Unicode literal
  // except b.
  TdsServer server(
      "CREATE TABLE dba.unicode (a nvarchar(10) NULL, b nchar(4) NULL, c varchar(10) NULL)\nGO\n"
      "INSERT INTO dba.unicode VALUES (N'Řízek ☺', N'ab', N'Řízek ☺')\nGO\n");
  // tsql asks for no Windows-1250 charset here, and its output separates columns with tabs.
  const std::string command = "printf 'select a, b, c from dba.unicode\\ngo\\nexit\\n' | TDSVER=7.4 tsql -S " +
                              server.address() + " -U sa -P '" + server.password() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  // The varchar column holds what Windows-1250 can: the smiley is lost there, as on SQL Server.
  EXPECT_NE(out.find("Řízek ☺\tab  \tŘízek ?\n"), std::string::npos) << out;
}

}  // namespace
