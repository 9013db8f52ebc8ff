// The run lock on the web server: its name, two sessions of one school under two names of the same server, and a
// lock whose session the server ends after a bounded idle time while a live run keeps it busy.
#include "db/web_run_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1250.h"
#include "base/error.h"
#include "db/canteen_connection.h"
#include "db/components.h"
#include "db/web_connection.h"
#include "import/change_import.h"
#include "import/import_record.h"
#include "link_relay.h"
#include "shell/run_context.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/recording_shell.h"
#include "support/requests.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

TEST(WebRunLock, NameHoldsTheDatabaseAndTheIcoWithinTheServersLimit) {
  const std::string fits(64 - 17, 'd');  // "lunvera." + 47 + "." + 8 = 64
  EXPECT_EQ(webRunLockName("stravne", "60418273"), "lunvera.stravne.60418273");
  EXPECT_EQ(webRunLockName(fits, "60418273"), "lunvera." + fits + ".60418273");
  // One character more: the database and the ICO go into a hash of 16 hexadecimal digits.
  const std::string hashed = webRunLockName(fits + "d", "60418273");
  EXPECT_EQ(hashed.size(), 8u + 16u);
  EXPECT_EQ(hashed.rfind("lunvera.", 0), 0u);
  EXPECT_EQ(hashed.find_first_not_of("0123456789abcdef", 8), std::string::npos) << hashed;
  EXPECT_NE(hashed, webRunLockName(fits + "e", "60418273")) << "another database, another lock";
  EXPECT_NE(hashed, webRunLockName(fits + "d", "12345678")) << "another school, another lock";
}

// Another host name of the same server is the same lock: the second session is refused at once with the run-lock
// message, and takes the lock once the first has let it go or has ended.
TEST(WebRunLock, SecondSessionOfTheSchoolIsRefusedUnderAnotherNameOfTheServer) {
  WebDb web;
  WebConnection first(web.settings());
  WebSettings otherName = web.settings();
  otherName.host = "127.1";
  WebConnection second(otherName);
  // The holder is a session of the same login, which the server shows: from where, and idle for how long.
  const std::string refused = "Přenos školy 60418273 do webové databáze „" + web.database() +
                              "“ na 127.1:" + std::to_string(web.port()) +
                              " už běží jinde. Zámek školy drží spojení z počítače 127.0.0.1, které nic nedělá "
                              "už <n> s; je-li jeho linka přerušená, server ho ukončí a zámek uvolní za <m>. "
                              "Počkejte, až přenos skončí, a spusťte ho znovu.";
  const std::regex idle("už [01] s; (.*) za (3 min|2 min 59 s)\\.");
  const std::string name = "lunvera." + web.database() + ".60418273";
  {
    const WebRunLock held(first, "60418273");
    EXPECT_EQ(std::regex_replace(utf8FromCp1250(errorOf([&] { WebRunLock again(second, "60418273"); })), idle,
                                 "už <n> s; $1 za <m>."),
              refused);
    const WebRunLock otherSchool(second, "12345678");
  }
  EXPECT_EQ(joinLines(statementsOfRequests(web.statementsOf(first.threadId()), Dialect::Web)),
            "SET CHARACTER SET cp1250\n"
            "SET SESSION wait_timeout=180\n"
            "SELECT GET_LOCK('" +
                name +
                "',0)\n"
                "SELECT RELEASE_LOCK('" +
                name +
                "')\n"
                "SET SESSION wait_timeout=@@GLOBAL.wait_timeout\n");
  // The refused session has the server's own limit again.
  EXPECT_EQ(second.execute("SELECT @@SESSION.wait_timeout=@@GLOBAL.wait_timeout").cells, std::vector<std::string>{"1"});
  { const WebRunLock now(second, "60418273"); }

  // A session that ends takes its lock with it; the lock then sends nothing on the closed connection.
  auto held = std::make_unique<WebRunLock>(first, "60418273");
  EXPECT_NE(errorOf([&] { WebRunLock again(second, "60418273"); }), "");
  first.close();
  // The server ends the session right after the client has left.
  for (int i = 0; i < 100 && web.query("SELECT IS_USED_LOCK('" + name + "') IS NULL") != "1\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  { const WebRunLock now(second, "60418273"); }
  held.reset();
  EXPECT_FALSE(first.connected());
}

TEST(WebRunLock, IdleBoundIsTheSettingAtMostTheStatementTimeout) {
  const struct {
    int lockIdle, statement, bound;
  } cases[] = {{180, 600, 180}, {180, 60, 60}, {180, 0, 180}, {0, 600, 0}, {5, 600, 5}};
  for (const auto& c : cases) {
    WebSettings s;
    s.lockIdleTimeout = c.lockIdle;
    s.statementTimeout = c.statement;
    EXPECT_EQ(webLockIdleBound(s), c.bound) << c.lockIdle << " " << c.statement;
  }
}

TEST(WebRunLock, HolderSentenceSaysWhatTheServerShows) {
  const struct {
    const char* name;
    long long idle;
    bool working;
    int bound;
    const char* text;
  } cases[] = {
      {"just idle", 0, false, 180,
       "Zámek školy drží spojení z počítače pc1, které nic nedělá už 0 s; je-li jeho linka přerušená, server ho "
       "ukončí a zámek uvolní za 3 min."},
      {"near the bound", 150, false, 180,
       "Zámek školy drží spojení z počítače pc1, které nic nedělá už 2 min 30 s; je-li jeho linka přerušená, server ho "
       "ukončí a zámek uvolní za 30 s."},
      {"past this program's bound", 4000, false, 180,
       "Zámek školy drží spojení z počítače pc1, které nic nedělá už 66 min 40 s."},
      {"no bound", 30, false, 0, "Zámek školy drží spojení z počítače pc1, které nic nedělá už 30 s."},
      {"working", 30, true, 180, "Zámek školy drží spojení z počítače pc1, které právě provádí příkaz."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8FromCp1250(webLockHolderText("pc1", c.idle, c.working, c.bound)), c.text) << c.name;
}

// A web database with the school, another school, and three unread changes of the school.
class BoundedLock : public ::testing::Test {
 protected:
  void SetUp() override {
    web.exec(
        "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2026-03-03 13:00:00', "
        "'2026-03-01 10:00:00'), ('12345678', '2026-03-03 13:00:00', '2026-03-01 10:00:00');"
        "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES"
        " (1, '60418273', '101', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:10:00', "
        "'M'),"
        " (2, '60418273', '102', 'oběd', '3.A', 'čtvrtek 5.3.2026', '0', '1', '2026-03-05', '2026-03-03 07:11:00', "
        "NULL),"
        " (3, '60418273', '103', 'svačina', '4.B', 'pátek 6.3.2026', '0', '2', '2026-03-06', '2026-03-03 07:12:00', "
        "'M');");
  }

  // The web settings of a run whose session the server ends after kBound seconds idle.
  WebSettings bounded(int port) const {
    WebSettings s = web.settings();
    s.port = port;
    s.lockIdleTimeout = kBound;
    // Bytes the relay can match: no compression, no TLS.
    s.compress = false;
    s.sslMode = SslMode::Disabled;
    return s;
  }
  // Takes the school's lock on `web` as another computer does, trying every 100 ms for up to `limit`: the seconds
  // it took, and how often it was refused.
  double takeWhenFree(WebConnection& other, std::unique_ptr<WebRunLock>& lock, int& refusals,
                      std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto start = std::chrono::steady_clock::now();
    refusals = 0;
    while (std::chrono::steady_clock::now() - start < limit) {
      try {
        lock = std::make_unique<WebRunLock>(other, "60418273");
        break;
      } catch (const AppError& e) {
        EXPECT_EQ(utf8FromCp1250(e.message()).rfind("Přenos školy 60418273", 0), 0u) << utf8FromCp1250(e.message());
        ++refusals;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Each change is once in the canteen and read on the web.
  void expectEveryChangeOnce() {
    EXPECT_EQ(tds.query("SELECT count(*) AS n, count(DISTINCT ID) AS d FROM dba.kqzmeny"), "n|d\n3|3\n");
    EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
  }

  static constexpr int kBound = 2;  // seconds; a few minutes in the field
  WebDb web;
  TdsServer tds;
  ScopedWorkDir dir;
  const std::string record = dir.file("record");
};

// A live run keeps its lock however long it waits on the canteen: the keep-alive pings the idle web session.
TEST_F(BoundedLock, RunSlowOnTheCanteenSideKeepsItsLock) {
  Components run(bounded(static_cast<int>(web.port())), tds.settings());
  const WebRunLock lock(run.ZConnection1, "60418273");
  // Another session of the canteen holds the database: the run's first canteen statement waits for it.
  CanteenConnection holder(tds.settings());
  holder.execute("BEGIN TRANSACTION");
  std::atomic<bool> released{false};
  std::string refusedMeanwhile;
  std::thread canteenHolder([&] {
    std::this_thread::sleep_for(std::chrono::seconds(3 * kBound));
    WebConnection other(web.settings());
    refusedMeanwhile = utf8FromCp1250(errorOf([&] { WebRunLock again(other, "60418273"); }));
    holder.execute("ROLLBACK");
    released = true;
  });
  RecordingShell shell;
  std::string error;
  try {
    changeImport(shell, run, {"60418273", "", "", record});
  } catch (const AppError& e) {
    error = utf8FromCp1250(e.message());
  }
  canteenHolder.join();
  EXPECT_TRUE(released) << "the run waited for the canteen";
  EXPECT_EQ(error, "");
  EXPECT_EQ(refusedMeanwhile.rfind("Přenos školy 60418273", 0), 0u) << refusedMeanwhile;
  EXPECT_NE(refusedMeanwhile.find("nic nedělá už"), std::string::npos) << refusedMeanwhile;
  expectEveryChangeOnce();
  EXPECT_EQ(
      run.ZConnection1.execute("SELECT IS_USED_LOCK('lunvera." + web.database() + ".60418273')=CONNECTION_ID()").cells,
      std::vector<std::string>{"1"})
      << "the run's session still holds the lock";
}

// The link stops forwarding without closing right after the lock was taken, and at the import's commit: the server
// ends the orphaned session once it has been idle for the bound, so the next run of the school (another computer's,
// or this one's once the first has given up) passes then, and nothing is lost or sent twice.
TEST_F(BoundedLock, SilentLinkFreesTheLockAfterTheBound) {
  const struct {
    const char* name;
    std::string silenceAt, silenceAfter;
  } cases[] = {
      {"right after GET_LOCK", "", "GET_LOCK("},
      // A request that is "commit" alone: the read-mark's (the protocol's script sends its commit with others).
      {"at the import's commit", std::string("\x03") + "commit", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkSettings link;
    link.targetPort = static_cast<int>(web.port());
    link.silenceAt = c.silenceAt;
    link.silenceAfter = c.silenceAfter;
    LinkRelay relay(link);
    WebSettings settings = bounded(relay.port());
    settings.statementTimeout = 2 * kBound;  // the first run gives up after that
    Components first(settings, tds.settings());
    auto firstLock = std::make_unique<WebRunLock>(first.ZConnection1, "60418273");
    std::string firstError;
    std::thread firstRun([&] {
      RecordingShell shell;
      try {
        changeImport(shell, first, {"60418273", "", "", record});
      } catch (const AppError& e) {
        firstError = utf8FromCp1250(e.message());
      }
    });
    // The link goes silent right after the lock, or right after the canteen took the changes.
    if (!c.silenceAt.empty())
      for (int i = 0; i < 600 && tds.query("SELECT count(*) AS n FROM dba.kqzmeny") != "n\n3\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    WebConnection other(web.settings());
    std::unique_ptr<WebRunLock> nextLock;
    int refusals = 0;
    const double waited = takeWhenFree(other, nextLock, refusals);
    ASSERT_TRUE(nextLock) << "the lock never came back";
    EXPECT_GT(refusals, 0) << "the silent session held the lock at first";
    EXPECT_LT(waited, kBound + 1.5) << "the server ended the silent session after the bound";

    firstRun.join();
    EXPECT_NE(firstError, "") << "the first run lost its link";
    firstLock.reset();
    nextLock.reset();

    // This computer's next run, with the first run's record.
    Components next(web.settings(), tds.settings());
    const WebRunLock lock(next.ZConnection1, "60418273");
    RecordingShell shell;
    changeImport(shell, next, {"60418273", "", "", record});
    expectEveryChangeOnce();
    EXPECT_EQ(ImportRecord(record).state(), RecordState::None);

    // Back to three unread changes, none in the canteen, for the next case.
    web.exec("UPDATE zmeny SET precteno = NULL WHERE ICO = '60418273'");
    tds.exec("DELETE FROM dba.kqzmeny");
  }
}

}  // namespace
