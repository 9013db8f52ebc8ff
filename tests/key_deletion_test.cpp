// Rows deleted on the web by their keys before they are inserted again: DELETEs cut to the web server's
// limit, and new menus resent after a failed marking that end up once.
#include "upload/key_deletion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/cp1250.h"
#include "db/sql_script.h"
#include "support/files.h"
#include "support/upload_fixture.h"

namespace {

const char* const openSkola =
    "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2024-02-19 08:00:00', '2024-02-19 08:00:00');";

// ---- cutting a DELETE of many keys ----

// The statements for `keys` as the trace file shows them, one a line.
std::string deletionLines(const std::vector<std::string>& keys, size_t maxStatement) {
  SqlScript script;
  for (std::string& statement : keyDeletions("DELETE t IN (", keys, maxStatement)) script.add(std::move(statement));
  return joinLines(script.traceLines());
}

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
  EXPECT_EQ(deletionLines({"(1)", "(2)", "(3)"}, tc.maxStatement), tc.sent);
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

TEST(KeyDeletion, NoKeysNoStatement) { EXPECT_TRUE(keyDeletions("DELETE t IN (", {}, SIZE_MAX).empty()); }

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

}  // namespace
