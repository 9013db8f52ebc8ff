// The canteen connection, its query objects and script runner against the project's TDS test server through
// FreeTDS DB-Library: what reaches the server, how rows read back and the exact error texts.
#include "db/canteen_connection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/platform.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/sql_literal.h"
#include "support/closed_port.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/requests.h"
#include "support/scoped_work_dir.h"
#include "support/silent_server.h"
#include "support/tds_server.h"

namespace {

class CanteenConnectionTest : public ::testing::Test {
 protected:
  TdsServer server{
      "CREATE TABLE dba.pokus (ident int NOT NULL PRIMARY KEY, jmeno char(10) NULL, castka decimal(10,2) NULL, "
      "cislo float NULL, kdy datetime NULL, text varchar(100) NULL)\n"
      "GO\n"};
  CanteenConnection connection{server.settings()};
  Query query{"ZQuery22", connection};
  ScriptRunner script{connection};
};

TEST_F(CanteenConnectionTest, OpeningAndClosingSendExactlyTheSettings) {
  script.execute();  // an empty script opens the connection and sends nothing else
  EXPECT_TRUE(connection.connected());
  connection.close();
  EXPECT_FALSE(connection.connected());
  EXPECT_EQ(joinLines(server.batches()),
            "use [TORAS_RADAZAD_BRELO]\n"
            "set textsize 2147483647 set quoted_identifier on\n"
            "SET TRANSACTION ISOLATION LEVEL READ COMMITTED\n"
            "SET DATEFORMAT ymd\n"
            "SET ANSI_NULLS OFF SET IMPLICIT_TRANSACTIONS OFF\n"
            "if @@trancount > 0 rollback\n");
}

TEST_F(CanteenConnectionTest, RowsReadBackInEveryKind) {
  server.exec(
      "INSERT INTO dba.pokus VALUES (1, 'Novák', 25.50, 2.5, '2016-01-04 07:05:09.997', 'a  ');"
      "INSERT INTO dba.pokus VALUES (2, '   ', 30.00, 30, '1899-12-29 06:00:00', '');"
      "INSERT INTO dba.pokus VALUES (3, NULL, NULL, NULL, NULL, NULL);"
      "INSERT INTO dba.pokus VALUES (4, 'x', 1234.56, -0.125, '2024-02-29 00:00:00', 'b');");
  query.addSql("select * from dba.pokus");
  query.addSql("order by ident");
  query.open();
  ASSERT_EQ(query.recordCount(), 4);
  std::string rows;
  for (; !query.eof(); query.next()) {
    rows += std::to_string(query.recNo()) + ": [" + query.asString("JMENO") + "] " + query.asString("Castka") + " " +
            query.asString("cislo") + " " + query.asString("kdy") + " " + dateTimeLiteral(query.asDateTime("KDY")) +
            " [" + query.asString("text") + "] " + std::to_string(query.asInteger("ident")) +
            (query.isNull("jmeno") ? " null" : "") + "\n";
  }
  EXPECT_EQ(rows, "1: [" + cz("Novák") +
                      "] 25,5 2,5 4.1.2016 7:05:09 2016-01-04 07:05:09 [a] 1\n"
                      "2: [] 30 30 29.12.1899 6:00:00 1899-12-29 06:00:00 [] 2\n"
                      "3: []    1899-12-30 00:00:00 [] 3 null\n"
                      "4: [x] 1234,56 -0,125 29.2.2024 0:00:00 2024-02-29 00:00:00 [b] 4\n");
  query.first();
  EXPECT_EQ(query.asDateTime("kdy"), encodeDateTime({2016, 1, 4, 7, 5, 9, 997}));
  EXPECT_EQ(errorOf([&] { query.asInteger("nic"); }), "ZQuery22: Field 'nic' not found");
}

// Whatever "user options" the server gives a new session (none, ANSI_NULLS, ANSI_NULLS and ANSI_WARNINGS).
TEST_F(CanteenConnectionTest, EqualsNullFindsNullColumns) {
  for (int userOptions : {0, 32, 40}) {
    SCOPED_TRACE("user options " + std::to_string(userOptions));
    TdsServer other(
        "INSERT INTO dba.kqjidelnicek (ident, jidlo, PRECTENO) VALUES (1, 'A', NULL);"
        "INSERT INTO dba.kqjidelnicek (ident, jidlo, PRECTENO) VALUES (2, 'B', '2016-01-04');",
        "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", {"us_english", false, userOptions});
    CanteenConnection otherConnection(other.settings());
    Query otherQuery("ZQuery22", otherConnection);
    otherQuery.addSql("select * from dba.kqjidelnicek WHERE PRECTENO=null");
    otherQuery.open();
    ASSERT_EQ(otherQuery.recordCount(), 1);
    EXPECT_EQ(otherQuery.asString("jidlo"), "A");
  }
}

TEST_F(CanteenConnectionTest, RejectedStatementEndsTheScriptWithTheServersMessages) {
  script.add("INSERT INTO dba.pokus (ident) VALUES (1);");
  // The informational message of the same batch is no part of the error.
  script.add("print 'ahoj' INSERT INTO dba.nic (ident) VALUES (2);");
  script.add("INSERT INTO dba.pokus (ident) VALUES (3);");
  connection.open();
  server.clearLog();
  EXPECT_EQ(errorOf([&] { script.execute(); }),
            "General SQL Server error: Check messages from the SQL Server  \r"
            "Invalid object name 'dba.nic'. \r");
  // One batch: the first statement stays committed, the third never ran, and nothing is rolled back.
  EXPECT_EQ(joinLines(server.batches()),
            "SET XACT_ABORT ON;\r\nINSERT INTO dba.pokus (ident) VALUES (1);\r\n"
            "print 'ahoj' INSERT INTO dba.nic (ident) VALUES (2);\r\nINSERT INTO dba.pokus (ident) VALUES (3)\n");
  EXPECT_EQ(server.query("select ident from dba.pokus"), "ident\n1\n");
}

// A script's statements travel in batches of canteenBatchStatements; a failing statement ends its batch and
// leaves exactly the statements before it done, whether the server ran the batch up to it or refused the
// whole batch for a syntax error.
TEST_F(CanteenConnectionTest, StatementsTravelInBatchesAndStopAtTheFailingOne) {
  server.exec("INSERT INTO dba.pokus (ident, text) VALUES (1, ''), (2, ''), (3, '')");
  const size_t count = 2 * canteenBatchStatements + 1;
  for (size_t i = 1; i <= count; ++i)
    script.add("UPDATE dba.pokus SET text='" + std::to_string(i) + "' WHERE ident=" + std::to_string(i % 3 + 1) + ";");
  connection.open();
  server.clearLog();
  script.execute();
  std::string sizes;
  for (const std::string& batch : server.batches())
    sizes += std::to_string(statementsOfRequests({batch}, Dialect::Canteen).size()) + " ";
  EXPECT_EQ(sizes, "1001 1001 1 ");
  EXPECT_EQ(statementsOfRequests(server.batches(), Dialect::Canteen).back(),
            "UPDATE dba.pokus SET text='" + std::to_string(count) + "' WHERE ident=" + std::to_string(count % 3 + 1));
  EXPECT_EQ(server.query("select text from dba.pokus order by ident"), "text\n2001\n1999\n2000\n");

  struct Case {
    const char* name;
    const char* failing;
    const char* batchesAfterTheFirst;  // sent after the batch of all three
  };
  const Case cases[] = {
      // No 30 February: a runtime error, the batch ran up to it.
      {"impossible date", "UPDATE dba.pokus SET kdy='2024-02-30' WHERE ident=2", ""},
      // Refused as a whole: sent again one statement at a time.
      {"syntax error", "UPDATE dba.pokus SET text='x' WHERE ident=",
       "UPDATE dba.pokus SET text='a' WHERE ident=1\nUPDATE dba.pokus SET text='x' WHERE ident=\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    server.exec("UPDATE dba.pokus SET text=''");
    script.clear();
    script.add("UPDATE dba.pokus SET text='a' WHERE ident=1;");
    script.add(std::string(tc.failing) + ";");
    script.add("UPDATE dba.pokus SET text='c' WHERE ident=3;");
    server.clearLog();
    const std::string batchError = errorOf([&] { script.execute(); });
    std::vector<std::string> batches = server.batches();
    ASSERT_FALSE(batches.empty());
    batches.erase(batches.begin());
    EXPECT_EQ(joinLines(batches), tc.batchesAfterTheFirst);
    EXPECT_EQ(server.query("select text from dba.pokus order by ident"), "text\na\n\n\n");
    // The operator reads what the statement sent alone reports.
    script.clear();
    script.add(tc.failing);
    EXPECT_EQ(batchError, errorOf([&] { script.execute(); }));
  }
}

TEST_F(CanteenConnectionTest, LoginErrors) {
  CanteenSettings wrong = server.settings();
  wrong.password = "wrong";
  CanteenConnection refused(wrong);
  EXPECT_EQ(errorOf([&] { refused.open(); }),
            "General SQL Server error: Check messages from the SQL Server  \r"
            "Adaptive Server connection failed (127.0.0.1)  \r"
            "Login failed for user 'sa'. \r");
  EXPECT_FALSE(refused.connected());

  CanteenSettings nowhere = server.settings();
  nowhere.port = 1;
  CanteenConnection absent(nowhere);
  EXPECT_EQ(errorOf([&] { absent.open(); }),
            "Unable to connect: Adaptive Server is unavailable or does not exist (127.0.0.1) Connection refused \r");

  CanteenSettings otherDatabase = server.settings();
  otherDatabase.database = "JINA";
  CanteenConnection missing(otherDatabase);
  EXPECT_EQ(errorOf([&] { missing.open(); }),
            "General SQL Server error: Check messages from the SQL Server  \r"
            "Database 'JINA' does not exist. Make sure that the name is entered correctly. \r");
  EXPECT_FALSE(missing.connected());
}

// Each way a connection or statement fails carries the cause the operator's advice depends on.
TEST_F(CanteenConnectionTest, FailuresCarryTheirCause) {
  SilentServer silent;
  struct Case {
    const char* name;
    std::function<void(CanteenSettings&)> change;
    const char* statement;  // sent after opening; nullptr: the opening fails
    const char* cause;
  };
  const Case cases[] = {
      {"wrong password", [](CanteenSettings& s) { s.password = "wrong"; }, nullptr, "login refused"},
      {"unknown database", [](CanteenSettings& s) { s.database = "JINA"; }, nullptr, "login refused"},
      {"nothing listens", [](CanteenSettings& s) { s.port = static_cast<int>(closedPort()); }, nullptr, "unreachable"},
      {"unknown host", [](CanteenSettings& s) { s.host = "nowhere.invalid"; }, nullptr, "unreachable"},
      {"server never answers the login",
       [&](CanteenSettings& s) {
         s.host = silent.host();
         s.port = silent.port();
         s.connectTimeout = 1;
       },
       nullptr, "timed out"},
      {"statement refused", [](CanteenSettings&) {}, "select * from dba.nic", "statement"},
      // Another session holds the table in an open transaction for this case only.
      {"statement too slow", [](CanteenSettings& s) { s.statementTimeout = 1; }, "select count(*) from dba.pokus",
       "timed out"},
  };
  CanteenConnection holder(server.settings());
  for (const Case& c : cases) {
    CanteenSettings s = server.settings();
    c.change(s);
    const bool blocked = s.statementTimeout == 1;
    if (blocked) holder.execute("BEGIN TRANSACTION");
    CanteenConnection failing(s);
    EXPECT_EQ(errorCauseOf([&] {
                failing.open();
                if (c.statement) failing.execute(c.statement);
              }),
              c.cause)
        << c.name;
    if (blocked) holder.execute("ROLLBACK");
  }
}

TEST_F(CanteenConnectionTest, HostileAndCzechTextsArriveExactlyAsTheyWere) {
  const std::vector<std::string> texts = {
      "O'Neil", "x'); DELETE FROM dba.pokus; --",
      "C:\\",   "x\\'); DELETE FROM dba.pokus; --",
      "]; [",   cz("Žluťoučký kůň"),
  };
  int id = 0;
  for (const std::string& text : texts)
    script.add("INSERT INTO dba.pokus (ident, text) VALUES (" + std::to_string(++id) + ", " + canteenText(text) + ");");
  script.execute();
  query.addSql("select text from dba.pokus order by ident");
  query.open();
  std::vector<std::string> back;
  for (; !query.eof(); query.next()) back.push_back(query.asString("TEXT"));
  EXPECT_EQ(back, texts);
  EXPECT_EQ(server.query("select text from dba.pokus where ident = 6"), "text\nŽluťoučký kůň\n");
}

TEST_F(CanteenConnectionTest, BlockedStatementEndsInATimeoutAndTheConnectionStaysDead) {
  // Another session holds the database in an open transaction: the statement waits for it.
  CanteenConnection holder(server.settings());
  holder.execute("BEGIN TRANSACTION");
  CanteenSettings limited = server.settings();
  limited.statementTimeout = 1;
  CanteenConnection blocked(limited);
  blocked.open();
  const auto start = std::chrono::steady_clock::now();
  const std::string error = errorOf([&] { blocked.execute("select count(*) from dba.pokus"); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(error, "Adaptive Server connection timed out  \rDBPROCESS is dead or not enabled  \r");
  // The holder never lets go: the error is the statement's timeout, and the run ends while the holder still holds.
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 60.0);
  EXPECT_EQ(errorCauseOf([&] { blocked.execute("select count(*) from dba.pokus"); }), "unreachable")
      << "the dropped connection is lost, not slow";
  holder.execute("ROLLBACK");
  EXPECT_TRUE(blocked.connected());
  EXPECT_EQ(errorOf([&] { blocked.execute("select 1"); }), "DBPROCESS is dead or not enabled  \r")
      << "a dropped connection is not reopened";
}

// The host and the port reach FreeTDS's configuration: anything but a host name or an address, and a port out of
// range, is refused naming its key before any file is written or any connection tried. A 255-byte host would
// otherwise end FreeTDS's line there and let the rest ("dump file = ...") be a line of its own.
TEST(CanteenAddress, NoNameOrAddressIsRefusedBeforeAnyConnectionOrFile) {
  SilentServer silent;
  ScopedWorkDir work;
  const std::string dump = work.file("dump.log");
  const std::string line = "\thost = 127.0.0.1";
  const std::string longHost = "127.0.0.1" + std::string(255 - line.size(), ' ') + "dump file = " + dump;
  const std::string ipProblem = "V nastavení má klíč IP v oddílu [LogONms] neplatnou hodnotu „";
  const std::string ipKinds = "“: platí název počítače, adresa IPv4 nebo adresa IPv6.";
  const struct {
    const char* name;
    std::string host;
    int port;
    std::string error;
  } cases[] = {
      {"255 bytes and a dump file", longHost, silent.port(), ipProblem + longHost + ipKinds},
      {"line break", "127.0.0.1\ndump file = " + dump, silent.port(), ""},
      {"equals sign", "127.0.0.1=x", silent.port(), ""},
      {"semicolon", "127.0.0.1;x", silent.port(), ""},
      {"number sign", "127.0.0.1#x", silent.port(), ""},
      {"blank", "127.0.0.1 x", silent.port(), ""},
      {"empty", "", silent.port(), ""},
      {"port 0", "127.0.0.1", 0,
       "V nastavení má klíč SQLport v oddílu [LogONms] neplatnou hodnotu „0“: platí číslo od 1 do 65535."},
      {"port 65536", "127.0.0.1", 65536,
       "V nastavení má klíč SQLport v oddílu [LogONms] neplatnou hodnotu „65536“: platí číslo od 1 do 65535."},
  };
  const std::string configs = userStateDirectory() + "lunvera";
  std::filesystem::create_directories(nativePath(configs));
  const std::string before = listing(configs);
  for (const auto& c : cases) {
    for (SslMode mode : {SslMode::Required, SslMode::Preferred}) {
      CanteenSettings s;
      s.host = c.host;
      s.port = c.port;
      s.password = "heslo";
      s.sslMode = mode;
      s.connectTimeout = 2;
      CanteenConnection connection(s);
      const std::string expected = c.error.empty() ? ipProblem + c.host + ipKinds : c.error;
      EXPECT_EQ(utf8FromCp1250(errorOf([&] { connection.open(); })), expected) << c.name;
      EXPECT_FALSE(connection.connected()) << c.name;
    }
  }
  EXPECT_EQ(silent.accepted(), 0) << "no connection was tried";
  EXPECT_FALSE(std::filesystem::exists(nativePath(dump))) << "FreeTDS wrote no dump file";
  EXPECT_EQ(listing(configs), before) << "no configuration was written";

  // A name and an address of the same server are taken.
  TdsServer server{""};
  for (const char* host : {"localhost", "127.0.0.1"}) {
    CanteenSettings s = server.settings();
    s.host = host;
    CanteenConnection connection(s);
    EXPECT_EQ(errorOf([&] { connection.open(); }), "(no error)") << host;
  }
}

// A process killed during the canteen login leaves its private configuration behind; the next process removes
// what ended processes left, and nothing of a running one.
TEST(CanteenAddress, ConfigurationsOfEndedProcessesAreRemoved) {
  QProcess ended;
  ended.start(QCoreApplication::applicationFilePath(), {"--gtest_list_tests"});
  ASSERT_TRUE(ended.waitForStarted(30000));
  const long endedId = static_cast<long>(ended.processId());
  ASSERT_TRUE(ended.waitForFinished(60000));
  ASSERT_FALSE(processRunning(endedId));
  ASSERT_TRUE(processRunning(processId()));

  const std::string folder = userStateDirectory() + "lunvera/";
  std::filesystem::create_directories(nativePath(folder));
  const std::string dead = "freetds-" + std::to_string(endedId) + "-1";
  const std::string own = "freetds-" + std::to_string(processId()) + "-999999";
  const std::vector<std::string> names = {dead + ".conf", dead + ".pem", own + ".conf", "freetds-notes.txt"};
  for (const std::string& name : names) std::ofstream(nativePath(folder + name)) << "[lunvera_canteen]\n";
  removeStaleCanteenConfigs();
  std::string left;
  for (const std::string& name : names)
    if (std::filesystem::exists(nativePath(folder + name))) left += name + " ";
  EXPECT_EQ(left, own + ".conf freetds-notes.txt ");
  for (const std::string& name : names) std::filesystem::remove(nativePath(folder + name));
}

}  // namespace
