// The stage frame against a web server with a small max_allowed_packet: INSERTs and key DELETEs cut to the
// connection's statement limit, and a row that cannot fit ending the run before its stage sends anything.
#include "upload/stage_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "support/files.h"
#include "support/scoped_mariadb.h"
#include "support/upload_fixture.h"

namespace {

const char* const openSkola =
    "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2024-02-19 08:00:00', '2024-02-19 08:00:00');";

// ---- the web server's max_allowed_packet ----

// Runs on a MariaDB server of its own: the tests set max_allowed_packet, which every new connection takes.
class PacketLimit : public UploadTest {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<ScopedMariaDb>(); }
  static void TearDownTestSuite() { server.reset(); }
  static const std::string& serverDir() {
    if (!server) throw std::runtime_error("the test's own MariaDB server did not start");
    return server->dir();
  }

  PacketLimit() : UploadTest(serverDir()) {}

  void TearDown() override {
    web.exec("SET GLOBAL max_allowed_packet=DEFAULT; SET GLOBAL net_buffer_length=DEFAULT");
    UploadTest::TearDown();
  }

  // 4,000 payments, about 240 kB of value lines.
  void startWithPayments() {
    std::string canteenSql;
    for (int i = 1; i <= 4000; ++i)  // a VALUES list holds at most 1,000 rows
      canteenSql += std::string(i % 1000 == 1 ? "INSERT INTO dba.kquhrady VALUES " : ", ") + "('P" + std::to_string(i) +
                    "', " + std::to_string(i % 12 + 1) + ", 2024, 25.50, '2024-01-15 00:00:00', 25.50)" +
                    (i % 1000 == 0 ? "\n" : "");
    start(std::string(openSkola) + "INSERT INTO uhrady (ICO, ID, CASTKA) VALUES ('60418273', 'old', 1);", canteenSql);
  }

  // The web statements of the payments stage, each INSERT shown as "INSERT <rows> rows"; `longestInsert` gets
  // the length of the longest INSERT.
  std::vector<std::string> paymentStatements(size_t& longestInsert) {
    const std::vector<std::string> all = webStatements();
    const auto deletion = std::find(all.begin(), all.end(), "delete from uhrady WHERE ICO='60418273'");
    std::vector<std::string> shown;
    longestInsert = 0;
    if (deletion == all.end() || deletion - all.begin() < 2) return shown;
    auto end = std::find(deletion, all.end(), "commit");
    if (end != all.end()) ++end;
    for (auto at = deletion - 2; at != end; ++at) {
      if (at->rfind("INSERT into uhrady", 0) == 0) {
        longestInsert = std::max(longestInsert, at->size());
        shown.push_back("INSERT " + std::to_string(std::count(at->begin(), at->end(), '(') - 1) + " rows");
      } else {
        shown.push_back(*at);
      }
    }
    return shown;
  }

  static std::unique_ptr<ScopedMariaDb> server;
};

std::unique_ptr<ScopedMariaDb> PacketLimit::server;

TEST_F(PacketLimit, PaymentsPastTheLimitGoInSeveralInsertsOfOneTransaction) {
  web.exec("SET GLOBAL max_allowed_packet=65536");
  startWithPayments();

  EXPECT_EQ(runUpload(), "");

  EXPECT_EQ(web.query("SELECT COUNT(*), COUNT(DISTINCT ID), SUM(CASTKA) FROM uhrady"), "4000|4000|102000.00\n");
  size_t longest = 0;
  const std::vector<std::string> statements = paymentStatements(longest);
  // Whole rows only: the INSERTs carry every row once, all inside the stage's one transaction.
  long rows = 0;
  for (const std::string& s : statements)
    if (s.rfind("INSERT ", 0) == 0) rows += std::stol(s.substr(7));
  EXPECT_EQ(rows, 4000);
  ASSERT_GE(statements.size(), 7u);
  EXPECT_EQ(joinLines({statements.begin(), statements.begin() + 3}),
            "START TRANSACTION\nSET @ted=NOW()\ndelete from uhrady WHERE ICO='60418273'\n");
  EXPECT_EQ(statements.back(), "commit");
  EXPECT_EQ(std::count_if(statements.begin() + 3, statements.end() - 1,
                          [](const std::string& s) { return s.rfind("INSERT ", 0) != 0; }),
            0);
  EXPECT_GE(statements.size() - 4, 3u) << joinLines(statements);
  EXPECT_LE(longest, 65536u - 1024u);
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

TEST_F(PacketLimit, NewMenusPastTheLimitAreDeletedInSeveralStatementsAndEndUpOnce) {
  web.exec("SET GLOBAL max_allowed_packet=16384");
  // 1,500 new menus, three of them on the web already (sent, never marked), and another school's menu.
  std::string canteenSql;
  for (int i = 1; i <= 1500; ++i) {
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", 2020 + (i - 1) / 336, (i - 1) / 28 % 12 + 1, (i - 1) % 28 + 1);
    canteenSql += std::string(i % 1000 == 1 ? "INSERT INTO dba.kqjidelnicek VALUES " : ", ") + "(" + std::to_string(i) +
                  ", '" + day + " 00:00:00', '1', 'Menu " + std::to_string(i) +
                  "', '', '', '', '', '', '', '', NULL, '2024-02-15 00:00:00')" +
                  (i % 1000 == 0 || i == 1500 ? "\n" : "");
  }
  start(std::string(openSkola) +
            "INSERT INTO jidelnicek (ICO, DATUM, JIDLO, TEXT_A) VALUES ('60418273', '2020-01-01', '1', 'Stará'), "
            "('60418273', '2022-06-15', '1', 'Stará'), ('60418273', '2024-06-12', '1', 'Stará'), "
            "('11111111', '2020-01-01', '1', 'Jiná škola');",
        canteenSql);

  EXPECT_EQ(runUpload(), "");

  EXPECT_EQ(web.query("SELECT COUNT(*), COUNT(DISTINCT DATUM), SUM(TEXT_A = 'Stará') FROM jidelnicek WHERE "
                      "ICO='60418273'"),
            "1500|1500|0\n");
  EXPECT_EQ(web.query("SELECT TEXT_A FROM jidelnicek WHERE ICO='11111111'"), "Jiná škola\n");
  std::vector<std::string> deletions;
  for (const std::string& s : webStatements())
    if (s.rfind("DELETE from jidelnicek WHERE ICO='60418273' and (DATUM,JIDLO) IN (", 0) == 0) deletions.push_back(s);
  EXPECT_GE(deletions.size(), 2u);
  size_t keys = 0;
  for (const std::string& s : deletions) {
    EXPECT_LE(s.size(), 16384u - 1024u);
    keys += static_cast<size_t>(std::count(s.begin(), s.end(), '(')) - 2;
  }
  EXPECT_EQ(keys, 1500u);
}

TEST_F(PacketLimit, RowThatCannotFitEndsTheUploadBeforeItsStageSendsAnything) {
  web.exec("SET GLOBAL net_buffer_length=1024; SET GLOBAL max_allowed_packet=1024");
  startWithPayments();

  EXPECT_EQ(runUpload(),
            "Etapa \"úhrady\": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet = "
            "1024 bajtů)."
            "\nOdesílání skončilo v etapě „úhrady“ (6. z 9): předchozí etapy jsou na internetu zapsané, tuto "
            "a další odešle příští odeslání dat.");

  EXPECT_EQ(utf8FromCp1250(shell.status), "úhrady");
  EXPECT_EQ(web.query("SELECT ID, CASTKA FROM uhrady"), "old|1.00\n");
  const std::vector<std::string> statements = webStatements();
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "delete from uhrady WHERE ICO='60418273'"), 0);
  EXPECT_EQ(statements.back(), "commit");  // the order dates stage, the last one that ran
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

}  // namespace
