// The stage frame as it meets real schools: marks that keep edits made while a stage runs, multi-row INSERTs
// cut to the web server's max_allowed_packet, and menus resent after a failed marking.
#include "upload/stage_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1250.h"
#include "base/error.h"
#include "db/statement_splitter.h"
#include "support/files.h"
#include "support/scoped_mariadb.h"
#include "support/upload_fixture.h"

namespace {

const char* const openSkola =
    "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2024-02-19 08:00:00', '2024-02-19 08:00:00');";

// ---- cutting a multi-row INSERT ----

// The statements the script runner sends for `script`, each INSERT rendered as "<bytes> bytes, <rows> rows".
std::string sentStatements(const std::vector<std::string>& script) {
  std::string text;
  for (const std::string& line : script) text += line + "\r\n";
  std::string rendered;
  for (const std::string& statement : splitStatements(text, Dialect::Web)) {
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
  std::vector<std::string> script = {"START TRANSACTION;"};
  std::string sent;
  try {
    const std::string stage = cz("úhrady");
    MultiRowInsert insert(script, "INSERT into t (a) values", tc.maxStatement, tc.maxStatement + 1024, stage);
    for (const char* value : {"'aaaaaaaaaaaaaaaa'", "'bbbbbbbbbbbbbbbb'", "'cccccccccccccccc'"}) {
      insert.beginRow() += value;
      insert.endRow();
    }
    insert.finish();
    script.emplace_back("commit;");
    sent = sentStatements(script);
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

// ---- cutting a DELETE of many keys ----

struct KeyCutCase {
  const char* name;
  size_t maxStatement;
  const char* sent;  // the lines, one a line
};

class KeyDeletionCut : public ::testing::TestWithParam<KeyCutCase> {};

// "DELETE t IN (" is 13 bytes and each key 3: all three keys as one statement are 13 + 3 + 1 + 3 + 1 + 3 + 1 = 25
// bytes as sent (the line's ";" ends it).
TEST_P(KeyDeletionCut, KeepsEveryStatementUnderTheLimit) {
  const KeyCutCase& tc = GetParam();
  EXPECT_EQ(joinLines(keyDeletionLines("DELETE t IN (", {"(1)", "(2)", "(3)"}, tc.maxStatement)), tc.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, KeyDeletionCut,
    ::testing::Values(KeyCutCase{"NoLimitKnown", SIZE_MAX, "DELETE t IN ((1),(2),(3));\n"},
                      KeyCutCase{"FitsExactly", 25, "DELETE t IN ((1),(2),(3));\n"},
                      KeyCutCase{"OneByteShort", 24, "DELETE t IN ((1),(2));\nDELETE t IN ((3));\n"},
                      KeyCutCase{"OneKeyEach", 17, "DELETE t IN ((1));\nDELETE t IN ((2));\nDELETE t IN ((3));\n"},
                      // Never sent: the stage's INSERT row, longer than its key, ends the run before.
                      KeyCutCase{"NoKeyFits", 10, "DELETE t IN ((1));\nDELETE t IN ((2));\nDELETE t IN ((3));\n"}),
    [](const ::testing::TestParamInfo<KeyCutCase>& info) { return std::string(info.param.name); });

TEST(KeyDeletion, NoKeysNoStatement) { EXPECT_TRUE(keyDeletionLines("DELETE t IN (", {}, SIZE_MAX).empty()); }

// ---- a canteen edit made while a stage runs stays due ----

struct EditCase {
  const char* name;
  const char* web;      // the school's rows on the web before
  const char* canteen;  // the canteen rows before
  const char* when;     // the status text at which the edit is made (after the source query, before the marking)
  int occurrence;       // which showing of that status text
  const char* edit;     // the canteen edit
  const char* table;    // the canteen view of the edited row
  int ident;            // the edited row
  const char* check;    // web query after the uploads
  const char* result;
};

class EditDuringStage : public UploadTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditDuringStage, NextUploadSendsTheEdit) {
  const EditCase& tc = GetParam();
  start(std::string(openSkola) + tc.web, tc.canteen);
  int seen = 0;
  shell.onStatus = [&](const std::string& status) {
    if (status != tc.when || ++seen != tc.occurrence) return;
    // Later than the moment the stage read its rows, as an edit in the canteen's office would be.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    canteen->exec(tc.edit);
  };

  ASSERT_EQ(runUpload(), "");
  ASSERT_EQ(seen, tc.occurrence);
  // The row's mark is the time literal of its last marking statement, kept to the millisecond.
  std::string stamp;
  const std::regex marking("UPDATE " + std::string(tc.table) +
                           " SET PRECTENO='(\\d{4}-\\d\\d-\\d\\d)T(\\d\\d:\\d\\d:\\d\\d\\.\\d{3})' WHERE ident=" +
                           std::to_string(tc.ident) + ";?(\r\n|$)");
  for (const std::string& batch : canteen->batches())
    for (std::sregex_iterator at(batch.begin(), batch.end(), marking), end; at != end; ++at)
      stamp = (*at)[1].str() + " " + (*at)[2].str();
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(
      canteen->query("SELECT PRECTENO FROM " + std::string(tc.table) + " WHERE ident = " + std::to_string(tc.ident)),
      "PRECTENO\n" + stamp + "\n");

  shell.onStatus = nullptr;
  ASSERT_EQ(runUpload(), "");
  EXPECT_EQ(web.query(tc.check), tc.result);
  EXPECT_EQ(canteen->query("SELECT COUNT(*) AS due FROM " + std::string(tc.table) +
                           " WHERE PRECTENO IS NULL OR PRECTENO < DATCAS"),
            "due\n0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Stages, EditDuringStage,
    ::testing::Values(
        EditCase{"NewDiner", "",
                 "INSERT INTO dba.kqzaci VALUES (1, 125, 'Nová', '5.A', 'ZS1', 'h1', NULL, '2024-02-01 00:00:00')\n",
                 "noví strávníci - odesílám data", 1,
                 "UPDATE dba.kqzaci SET jmeno = 'Nová upravená', DATCAS = GETDATE() WHERE ident = 1", "dba.kqzaci", 1,
                 "SELECT ID, JMENO FROM zaci", "125|Nová upravená\n"},
        EditCase{"ChangedDiner", "INSERT INTO zaci VALUES ('60418273', 127, 'Starý', '7.C', 'ZS1', 'old');",
                 "INSERT INTO dba.kqzaci VALUES (2, 127, 'Opravený', '7.C', 'ZS1', 'h3', '2024-02-01 00:00:00', "
                 "'2024-02-05 00:00:00')\n",
                 "oprava strávníků - odesílám data", 1,
                 "UPDATE dba.kqzaci SET jmeno = 'Opravený znovu', DATCAS = GETDATE() WHERE ident = 2", "dba.kqzaci", 2,
                 "SELECT ID, JMENO FROM zaci", "127|Opravený znovu\n"},
        EditCase{"ChangedMenu",
                 "INSERT INTO jidelnicek VALUES ('60418273', '2024-02-19', '2', 'Nudle', '', '', '', '', '', '', '');",
                 "INSERT INTO dba.kqjidelnicek VALUES (2, '2024-02-19 00:00:00', '2', 'Nudle opravené', '', '', '', "
                 "'', '', '', '', '2024-02-10 00:00:00', '2024-02-16 00:00:00')\n",
                 "jídelníček - odesílám data", 2,
                 "UPDATE dba.kqjidelnicek SET TEXT_A = 'Nudle znovu', DATCAS = GETDATE() WHERE ident = 2",
                 "dba.kqjidelnicek", 2, "SELECT DATUM, JIDLO, TEXT_A FROM jidelnicek", "2024-02-19|2|Nudle znovu\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// ---- a new menu sent again after its marking failed ends up once ----

TEST_F(UploadTest, NewMenusResentAfterFailedMarkingEndUpOnce) {
  start(std::string(openSkola) +
            // sent by hand once and never marked: the canteen still counts it as new
            "INSERT INTO jidelnicek VALUES ('60418273', '2024-02-20', '1', 'Stará', '', '', '', '', '', '', '');",
        "INSERT INTO dba.kqjidelnicek VALUES (1, '2024-02-19 00:00:00', '1', 'Polévka', 'Řízek', '', '', '1,3', '', "
        "'', '', NULL, '2024-02-15 00:00:00')\n"
        "INSERT INTO dba.kqjidelnicek VALUES (2, '2024-02-20 00:00:00', '1', 'Vývar', '', '', '', '', '', '', '', "
        "NULL, '2024-02-15 00:00:00')\n");
  // The canteen cannot be reached any more once stage 7 sends: its web script commits, its marking fails.
  CanteenSettings lost = canteen->settings();
  lost.password = "wrong";
  int menuSends = 0;
  shell.onStatus = [&](const std::string& status) {
    if (status == "jídelníček - odesílám data" && ++menuSends == 1) c->ZConnection22.setSettings(lost);
  };

  EXPECT_NE(runUpload().find("Login failed"), std::string::npos);
  EXPECT_EQ(utf8FromCp1250(shell.status), "jídelníček - odesílám data");
  EXPECT_EQ(web.query("SELECT DATUM, JIDLO, TEXT_A FROM jidelnicek ORDER BY DATUM"),
            "2024-02-19|1|Polévka\n2024-02-20|1|Vývar\n");

  shell.onStatus = nullptr;
  c->ZConnection22.setSettings(canteen->settings());
  EXPECT_EQ(runUpload(), "");
  EXPECT_EQ(web.query("SELECT DATUM, JIDLO, TEXT_A, COUNT(*) FROM jidelnicek GROUP BY DATUM, JIDLO, TEXT_A"),
            "2024-02-19|1|Polévka|1\n2024-02-20|1|Vývar|1\n");
  EXPECT_EQ(canteen->query("SELECT COUNT(*) AS due FROM dba.kqjidelnicek WHERE PRECTENO IS NULL"), "due\n0\n");
}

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
            "1024 bajtů).");

  EXPECT_EQ(utf8FromCp1250(shell.status), "úhrady");
  EXPECT_EQ(web.query("SELECT ID, CASTKA FROM uhrady"), "old|1.00\n");
  const std::vector<std::string> statements = webStatements();
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "delete from uhrady WHERE ICO='60418273'"), 0);
  EXPECT_EQ(statements.back(), "commit");  // the order dates stage, the last one that ran
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

}  // namespace
