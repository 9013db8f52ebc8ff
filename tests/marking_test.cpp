// Marking the sent canteen rows: marks that keep edits made while a stage runs.
#include "upload/marking.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "support/upload_fixture.h"

namespace {

const char* const openSkola =
    "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2024-02-19 08:00:00', '2024-02-19 08:00:00');";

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

}  // namespace
