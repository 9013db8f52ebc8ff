// The upload run end to end through uploadRun, against the throwaway MariaDB and the TDS test server: the
// pre-check, a run over empty views (the frame of every stage), a run over a sample that exercises every stage,
// and failures in the middle of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/run/program_settings.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/platform.h"
#include "import/change_import.h"
#include "support/requests.h"
#include "support/upload_fixture.h"
#include "upload/upload_context.h"

namespace {

const char* const ico = "'60418273'";

std::string dayTexts(const std::string& table, const std::string& end) {
  static const char* const days[][2] = {{"1", "pondělí"}, {"2", "úterý"},  {"3", "středa"}, {"4", "čtvrtek"},
                                        {"5", "pátek"},   {"6", "sobota"}, {"0", "neděle"}};
  std::string lines;
  for (const auto& day : days)
    lines += "update " + table + " set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" " + day[1] +
             "\") where DATE_FORMAT(datum,\"%w\")=" + day[0] + " and ico=" + ico + end + "\n";
  return lines;
}

// ---- pre-check ----

enum class PreCheck { Passes, Refused, UnknownSchool };

struct PreCheckCase {
  const char* name;
  const char* skola;  // the school's skola row, or "" for none
  PreCheck outcome;
};

class PreCheckTest : public UploadTest, public ::testing::WithParamInterface<PreCheckCase> {};

TEST_P(PreCheckTest, RefusesWhileChangesAreUnreadAndForAnUnknownSchool) {
  const PreCheckCase& tc = GetParam();
  start(*tc.skola ? std::string("INSERT INTO skola (ICO, poslzmena, precteno) VALUES ") + tc.skola + ";" : "", "");
  context.settingsPath = "/etc/lunvera/lunvera.ini";

  if (tc.outcome == PreCheck::UnknownSchool) {
    EXPECT_EQ(runUpload(),
              "Webová databáze nezná školu s IČO 60418273: tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani "
              "odesláno.\nZkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n" +
                  pathText("/etc/lunvera/lunvera.ini") +
                  "\nJe-li IČO správné, školu do webové databáze zaregistruje poskytovatel "
                  "webové služby: obraťte se na něj.");
    // Nothing after the pre-check's read, on either server; the buttons stay as an error leaves them.
    EXPECT_EQ(joinLines(shell.events), "Button1 disabled\nButton2 disabled\nButton3 hidden\nButton4 hidden\n");
    EXPECT_EQ(joinLines(webStatements()), "select * from skola WHERE ICO='60418273'\n");
    EXPECT_EQ(joinLines(canteen->batches()), "");
    return;
  }
  EXPECT_EQ(runUpload(), "");
  if (tc.outcome == PreCheck::Refused) {
    EXPECT_EQ(joinLines(shell.events),
              "Button1 disabled\nButton2 disabled\nButton3 hidden\nButton4 hidden\n"
              "box error: Na serveru jsou změny, proveďte příjem dat. Nejdřív stiskněte „načíst změny z "
              "internetu“ (na příkazové řádce lunvera import), potom data odešlete znovu.\n"
              "Button1 enabled\nButton2 enabled\n");
    EXPECT_EQ(joinLines(webStatements()), "select * from skola WHERE ICO='60418273'\n");
    EXPECT_EQ(joinLines(canteen->batches()), "");
  } else {
    EXPECT_EQ(shell.status, "hotovo");
    EXPECT_EQ(shell.boxText(), "box information: Přeneseno na server.\n");
    EXPECT_FALSE(shell.buttonEnabled[1] || shell.buttonEnabled[2] || shell.buttonVisible[3] || shell.buttonVisible[4]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, PreCheckTest,
    ::testing::Values(
        PreCheckCase{"ReadOneSecondBeforeChange", "('60418273', '2024-01-10 10:00:01', '2024-01-10 10:00:00')",
                     PreCheck::Refused},
        PreCheckCase{"ReadAtChange", "('60418273', '2024-01-10 10:00:00', '2024-01-10 10:00:00')", PreCheck::Passes},
        PreCheckCase{"ReadAfterChange", "('60418273', '2024-01-10 10:00:00', '2024-01-10 10:00:01')", PreCheck::Passes},
        PreCheckCase{"NeverRead", "('60418273', '2024-01-10 10:00:00', NULL)", PreCheck::Refused},
        PreCheckCase{"NoChange", "('60418273', NULL, '2024-01-10 10:00:00')", PreCheck::Passes},
        PreCheckCase{"BothStampsNull", "('60418273', NULL, NULL)", PreCheck::Passes},
        PreCheckCase{"OtherSchoolOnly", "('11111111', '2024-01-10 10:00:01', '2024-01-10 10:00:00')",
                     PreCheck::UnknownSchool},
        PreCheckCase{"NoRow", "", PreCheck::UnknownSchool}),
    [](const ::testing::TestParamInfo<PreCheckCase>& info) { return std::string(info.param.name); });

// ---- empty views: every stage runs its frame and sends no INSERT ----

TEST_F(UploadTest, EmptyViewsRunEveryFrame) {
  setClockForTesting(encodeDateTime({2024, 2, 19, 9, 0, 0, 0}));
  start("INSERT INTO skola (ICO) VALUES ('60418273');", "");

  EXPECT_EQ(runUpload(), "");

  const std::string web1 = "START TRANSACTION\nSET @ted=NOW()\n";
  EXPECT_EQ(joinLines(webStatements()),
            "select * from skola WHERE ICO='60418273'\n" + web1 + "commit\n" + web1 +
                "commit\n"           // stage 1: deletion and insert scripts
                + web1 + "commit\n"  // stage 2
                + web1 + "delete from prehled WHERE ICO='60418273'\n" + dayTexts("prehled", "") +
                "update prehled set TEXT_A=\"jídlo\", TEXT_B=\"jídlo\" where ico='60418273'\ncommit\n" + web1 +
                "delete from objed WHERE ICO='60418273'\n" + dayTexts("objed", "") +
                "update objed set TEXT_A=\"jídlo\" where ico='60418273'\ncommit\n"
                "START TRANSACTION\n"
                "UPDATE objed SET DATUM_UZ='1899-12-29',DATUM_UZ2='1899-12-28' where DATUM='1899-12-30' and ICO = "
                "'60418273'\n"
                "commit\n" +
                web1 + "delete from uhrady WHERE ICO='60418273'\ncommit\n" + web1 + "commit\n" + web1 +
                "commit\n"  // stages 7 and 8
                "CALL `jidelnicek_dopln`('60418273')\n"
                "UPDATE skola SET ZAPSANO=NOW() WHERE ICO='60418273'\n"
                "commit\n");
  EXPECT_EQ(joinLines(canteenBatches()),
            "select GETDATE() as ted\n"
            "select * from dba.kqzaci WHERE PRECTENO IS NULL\n"
            "select GETDATE() as ted\n"
            "select * from dba.kqzaci WHERE PRECTENO<DATCAS\n"
            "select * from dba.kqprehled\r\n where datum > '2024-01-29'\n"
            "select max(datum) as ddd from dba.kqobjed\n"
            "select * from dba.kqobjed\r\n where datum > '1899-12-16'\n"
            "select max(datum) mxdat from dba.kqobjed\n"
            "select max(datum) mxdat from dba.kqobjed where jine=space(0) and datum < '1899-12-30'\n"
            "select * from dba.kquhrady\n"
            "select GETDATE() as ted\n"
            "select * from dba.kqjidelnicek WHERE PRECTENO=null\n"
            "select GETDATE() as ted\n"
            "select * from dba.kqjidelnicek WHERE PRECTENO<DATCAS\n");
  EXPECT_EQ(joinLines(shell.events),
            "Button1 disabled\nButton2 disabled\nButton3 hidden\nButton4 hidden\n"
            "status: noví strávníci\nprogress shown\nprogress maximum 0\nstatus: noví strávníci - odesílám data\n"
            "status: oprava strávníků\nprogress maximum 0\nstatus: oprava strávníků - odesílám data\n"
            "status: historie výdejů\nprogress maximum 0\nstatus: historie výdejů - odesílám data\n"
            "status: objednávky\nprogress maximum 0\nstatus: objednávky - odesílám data\n"
            "status: objednávky, datumy\nprogress maximum 20\nstatus: objednávky, datumy - odesílám data\n"
            "status: úhrady\nprogress maximum 0\nstatus: úhrady - odesílám data\n"
            "status: jídelníček\nprogress maximum 0\nstatus: jídelníček - odesílám data\n"
            "status: jídelníček\nprogress maximum 0\nstatus: jídelníček - odesílám data\n"
            "progress maximum 100\nstatus: hotovo\nbox information: Přeneseno na server.\n");
  // The last stage sent no row, yet the bar shows the run finished: 100 of 100, not "0%".
  EXPECT_EQ(shell.progressPosition, 100);
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

// ---- a sample that exercises every stage ----

const char* const sampleWeb =
    "INSERT INTO skola (ICO, poslzmena, precteno, ZAPSANO) VALUES "
    "('60418273', '2024-02-19 08:00:00', '2024-02-19 08:00:00', '2024-01-01 00:00:00');"
    "INSERT INTO zaci VALUES ('60418273', 127, 'Starý', '7.C', 'ZS1', 'old'), ('60418273', 128, 'Dvorak', '8.D', "
    "'ZS1', "
    "'h4');"
    "INSERT INTO prehled (ICO, ID, DATUM) VALUES ('60418273', 'old', '2024-01-02'), ('11111111', 'other', "
    "'2024-02-12');"
    "INSERT INTO objed (ICO, ID, DATUM) VALUES ('60418273', 'old', '2024-01-02'), ('11111111', 'other', '2024-02-16');"
    "INSERT INTO uhrady (ICO, ID, CASTKA) VALUES ('60418273', 'old', 1), ('11111111', 'other', 2);"
    "INSERT INTO jidelnicek VALUES ('60418273', '2024-02-19', '2', 'Nudle', 'B', 'C', 'D', 'a', 'b', 'c', 'd'),"
    " ('60418273', '2024-02-20', '1', 'Web verze', '', '', '', '', '', '', ''),"
    " ('11111111', '2024-02-19', '2', 'Jiná škola', '', '', '', '', '', '', '');";

const char* const sampleCanteen =
    // a new diner, a corrected one, one up to date
    "INSERT INTO dba.kqzaci VALUES (1, 125, 'Nováková Jana', '5.A', 'ZS1', 'h1', NULL, '2024-02-01 00:00:00')\n"
    "INSERT INTO dba.kqzaci VALUES (2, 127, 'Čermák Jiří', '7.C', 'ZS1', 'h3', '2024-02-01 00:00:00', '2024-02-05 "
    "00:00:00')\n"
    "INSERT INTO dba.kqzaci VALUES (3, 128, 'Dvořák Aleš', '8.D', 'ZS1', 'h4', '2024-02-06 00:00:00', '2024-02-05 "
    "00:00:00')\n"
    // servings: the window starts after 2024-01-29
    "INSERT INTO dba.kqprehled VALUES ('125', '1', '2024-01-29 00:00:00', '', 'V')\n"
    "INSERT INTO dba.kqprehled VALUES ('125', '1', '2024-02-12 00:00:00', '', 'V')\n"
    // orders: Friday, Sunday (not ordinary), Monday
    "INSERT INTO dba.kqobjed VALUES ('125', '1', '2024-02-16 00:00:00', '', '1')\n"
    "INSERT INTO dba.kqobjed VALUES ('128', '1', '2024-02-18 00:00:00', 'X', NULL)\n"
    "INSERT INTO dba.kqobjed VALUES ('125', '2', '2024-02-19 00:00:00', '', '2')\n"
    // payments: whole, half, large amounts, no date, no amount
    "INSERT INTO dba.kquhrady VALUES ('125', 1, 2024, 30.00, '2024-01-15 00:00:00', 30.00)\n"
    "INSERT INTO dba.kquhrady VALUES ('125', 2, 2024, 25.50, '2024-02-15 00:00:00', 25.50)\n"
    "INSERT INTO dba.kquhrady VALUES ('O''Hara', 3, 2024, 1234.56, NULL, 0.00)\n"
    "INSERT INTO dba.kquhrady VALUES ('127', 2, 2024, NULL, '2024-02-10 00:00:00', NULL)\n"
    // menus: a new one with NULL texts, a corrected one, one up to date
    "INSERT INTO dba.kqjidelnicek VALUES (1, '2024-02-19 00:00:00', '1', 'Polévka', 'Řízek', NULL, NULL, '1,3', '7', "
    "NULL, "
    "NULL, NULL, '2024-02-15 00:00:00')\n"
    "INSERT INTO dba.kqjidelnicek VALUES (2, '2024-02-19 00:00:00', '2', 'Nudle opravené', 'B', 'C', 'D', 'a', 'b', "
    "'c', "
    "'d', '2024-02-10 00:00:00', '2024-02-16 00:00:00')\n"
    "INSERT INTO dba.kqjidelnicek VALUES (3, '2024-02-20 00:00:00', '1', 'Beze změny', '', '', '', '', '', '', '', "
    "'2024-02-16 00:00:00', '2024-02-10 00:00:00')\n";

TEST_F(UploadTest, WholeUpload) {
  setClockForTesting(encodeDateTime({2024, 2, 19, 9, 0, 0, 0}));
  start(sampleWeb, sampleCanteen);

  EXPECT_EQ(runUpload(), "");

  EXPECT_EQ(web.query("SELECT ICO, ID, JMENO, TRIDA, SKUPINA, HESLO FROM zaci ORDER BY ICO, ID"),
            "60418273|125|Nováková Jana|5.A|ZS1|h1\n"
            "60418273|127|Čermák Jiří|7.C|ZS1|h3\n"
            "60418273|128|Dvorak|8.D|ZS1|h4\n");
  EXPECT_EQ(web.query("SELECT ICO, ID, JIDLO, DATUM, JINE, STAV, dentx, TEXT_A, TEXT_B FROM prehled ORDER BY ICO"),
            "11111111|other|NULL|2024-02-12|NULL|NULL|NULL|NULL|NULL\n"
            "60418273|125|1|2024-02-12||V|12.02.24 pondělí|jídlo|jídlo\n");
  EXPECT_EQ(web.query("SELECT ICO, ID, JIDLO, DATUM, JINE, OBJ, dentx, TEXT_A, DATUM_UZ, DATUM_UZ2 FROM objed "
                      "ORDER BY ICO, DATUM"),
            "11111111|other|NULL|2024-02-16|NULL|NULL|NULL|NULL|NULL|NULL\n"
            "60418273|125|1|2024-02-16||1|16.02.24 pátek|jídlo|2024-02-15|2024-02-14\n"
            "60418273|128|1|2024-02-18|X||18.02.24 neděle|jídlo|2024-02-16|2024-02-15\n"
            "60418273|125|2|2024-02-19||2|19.02.24 pondělí|jídlo|2024-02-16|2024-02-15\n");
  EXPECT_EQ(web.query("SELECT ICO, ID, MESIC, ROK, CASTKA, DAT_UHRADY, UHRAZENO FROM uhrady ORDER BY ICO, ID, MESIC"),
            "11111111|other|NULL|NULL|2.00|NULL|NULL\n"
            "60418273|125|1|2024|30.00|2024-01-15|30.00\n"
            "60418273|125|2|2024|25.50|2024-02-15|25.50\n"
            "60418273|127|2|2024|NULL|2024-02-10|NULL\n"
            "60418273|O'Hara|3|2024|1234.56|1899-12-30|0.00\n");
  EXPECT_EQ(web.query("SELECT * FROM jidelnicek ORDER BY ICO, DATUM, JIDLO"),
            "11111111|2024-02-19|2|Jiná škola|||||||\n"
            "60418273|2024-02-19|1|Polévka|Řízek|||1,3|7||\n"
            "60418273|2024-02-19|2|Nudle opravené|B|C|D|a|b|c|d\n"
            "60418273|2024-02-20|1|Web verze|||||||\n");
  EXPECT_EQ(web.query("SELECT ZAPSANO > '2024-01-01 00:00:00' FROM skola"), "1\n");

  const std::vector<std::string> statements = webStatements();
  const std::vector<std::string> payments(
      std::find_if(statements.begin(), statements.end(),
                   [](const std::string& s) { return s.rfind("INSERT into uhrady", 0) == 0; }),
      statements.end());
  ASSERT_FALSE(payments.empty());
  EXPECT_EQ(payments.front(),
            "INSERT into uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO) VALUES \r\n"
            "('60418273','125','1','2024',30,'2024-01-15',30)\r\n,\r\n"
            "('60418273','125','2','2024',25.5,'2024-02-15',25.5)\r\n,\r\n"
            "('60418273','O''Hara','3','2024',1234.56,'1899-12-30',0)\r\n,\r\n"
            "('60418273','127','2','2024',NULL,'2024-02-10',NULL)");

  // Stages 7 (a new menu is deleted on the web first) and 8 and the closing script, text for text.
  const auto menus = std::find_if(statements.begin(), statements.end(),
                                  [](const std::string& s) { return s.rfind("DELETE from jidelnicek", 0) == 0; });
  EXPECT_EQ(
      joinLines(std::vector<std::string>(menus, statements.end())),
      "DELETE from jidelnicek WHERE ICO='60418273' and (DATUM,JIDLO) IN (('2024-02-19','1'))\n"
      "INSERT into jidelnicek (ICO,DATUM,JIDLO,TEXT_A,TEXT_B,TEXT_C,TEXT_D,ALERGEN_A,ALERGEN_B,ALERGEN_C,ALERGEN_D) "
      "values\r\n('60418273','2024-02-19','1','Polévka','Řízek','','','1,3','7','','')\n"
      "commit\n"
      "START TRANSACTION\n"
      "SET @ted=NOW()\n"
      "DELETE from jidelnicek WHERE ICO='60418273' and DATUM='2024-02-19' and JIDLO='2'\n"
      "INSERT into jidelnicek SET ICO='60418273',DATUM='2024-02-19',JIDLO='2',TEXT_A='Nudle opravené',TEXT_B='B',"
      "TEXT_C='C',TEXT_D='D',ALERGEN_A='a',ALERGEN_B='b',ALERGEN_C='c',ALERGEN_D='d'\n"
      "commit\n"
      "CALL `jidelnicek_dopln`('60418273')\n"
      "UPDATE skola SET ZAPSANO=NOW() WHERE ICO='60418273'\n"
      "commit\n");
  const std::vector<std::string> batches = canteenBatches();
  const auto menuQuery =
      std::find(batches.begin(), batches.end(), "select * from dba.kqjidelnicek WHERE PRECTENO=null");
  EXPECT_EQ(joinLines(std::vector<std::string>(menuQuery, batches.end())),
            "select * from dba.kqjidelnicek WHERE PRECTENO=null\n"
            "UPDATE dba.kqjidelnicek SET PRECTENO='<time>' WHERE ident=1\n"
            "select GETDATE() as ted\n"
            "select * from dba.kqjidelnicek WHERE PRECTENO<DATCAS\n"
            "UPDATE dba.kqjidelnicek SET PRECTENO='<time>' WHERE ident=2\n");

  EXPECT_EQ(canteen->query("SELECT ident FROM dba.kqzaci WHERE PRECTENO > '2025-01-01' ORDER BY ident"),
            "ident\n1\n2\n");
  EXPECT_EQ(canteen->query("SELECT ident FROM dba.kqjidelnicek WHERE PRECTENO > '2025-01-01' ORDER BY ident"),
            "ident\n1\n2\n");
  EXPECT_EQ(shell.status, "hotovo");
  EXPECT_EQ(shell.boxText(), "box information: Přeneseno na server.\n");
  // A position per row and per deadline pass, stage 1's 0 before its rows, 0 after each of stages 1 to 6, and
  // the finished run's 100 of 100 at "hotovo".
  EXPECT_EQ(shell.progressUpdates, 1 + 12 + 4 + 6 + 1);
  EXPECT_EQ(shell.progressPosition, 100);
  EXPECT_EQ(shell.progressMaximum, 100);
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

// ---- failures ----

struct FailureCase {
  const char* name;
  const char* breakWeb;      // run on the web database before the upload
  const char* status;        // the status label when the run ended
  const char* traceFile;     // the trace file left behind, or ""
  const char* webAfter;      // zaci | prehled | objed | uhrady | jidelnicek | ZAPSANO
  const char* markedDiners;  // canteen marks afterwards
  const char* markedMenus;
};

const char* const failureWeb =
    "INSERT INTO skola (ICO, poslzmena, precteno, ZAPSANO) VALUES "
    "('60418273', '2024-02-19 08:00:00', '2024-02-19 08:00:00', '2024-01-01 00:00:00');"
    "INSERT INTO zaci VALUES ('60418273', 127, 'Starý', '7.C', 'ZS1', 'old');"
    "INSERT INTO prehled (ICO, ID, DATUM) VALUES ('60418273', 'old', '2024-01-02');"
    "INSERT INTO objed (ICO, ID, DATUM) VALUES ('60418273', 'old', '2024-01-02');"
    "INSERT INTO uhrady (ICO, ID, CASTKA) VALUES ('60418273', 'old', 1);";

const char* const failureCanteen =
    "INSERT INTO dba.kqzaci VALUES (1, 125, 'Nová', '5.A', 'ZS1', 'h1', NULL, '2024-02-01 00:00:00')\n"
    "INSERT INTO dba.kqzaci VALUES (2, 127, 'Opravený', '7.C', 'ZS1', 'h3', '2024-02-01 00:00:00', '2024-02-05 "
    "00:00:00')\n"
    "INSERT INTO dba.kqprehled VALUES ('125', '1', '2024-02-12 00:00:00', '', 'V')\n"
    "INSERT INTO dba.kqobjed VALUES ('125', '1', '2024-02-16 00:00:00', '', '1')\n"
    "INSERT INTO dba.kquhrady VALUES ('125', 1, 2024, 30.00, '2024-01-15 00:00:00', 30.00)\n"
    "INSERT INTO dba.kqjidelnicek VALUES (1, '2024-02-19 00:00:00', '1', 'Polévka', NULL, NULL, NULL, NULL, NULL, "
    "NULL, "
    "NULL, NULL, '2024-02-15 00:00:00')\n";

class UploadFailureTest : public UploadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFailureTest, EndsTheRunWhereItFails) {
  const FailureCase& tc = GetParam();
  setClockForTesting(encodeDateTime({2024, 2, 19, 9, 0, 0, 0}));
  start(failureWeb, failureCanteen);
  web.exec(tc.breakWeb);

  // The server's error, then where the run stopped: the stage's title and its place among the nine.
  const std::map<std::string, std::string> stopped{
      {"NewDiners", "Odesílání skončilo v první etapě „noví strávníci“: žádná etapa se nedokončila"},
      {"CorrectedDiners", "v etapě „oprava strávníků“ (2. z 9): předchozí etapy jsou na internetu zapsané"},
      {"ServingsHistory", "v etapě „historie výdejů“ (3. z 9)"},
      {"Orders", "v etapě „objednávky“ (4. z 9)"},
      {"Payments", "v etapě „úhrady“ (6. z 9)"},
      {"NewMenus", "v etapě „nový jídelníček“ (7. z 9)"},
      {"ClosingScript", "v etapě „závěr“ (9. z 9)"},
  };
  const std::string message = runUpload();
  EXPECT_EQ(message.substr(0, message.find('\n')), "SQL Error: web table locked");
  EXPECT_NE(message.find(stopped.at(tc.name)), std::string::npos) << message;

  EXPECT_EQ(utf8FromCp1250(shell.status), tc.status);
  EXPECT_EQ(shell.boxText(), "");
  EXPECT_FALSE(shell.buttonEnabled[1] || shell.buttonEnabled[2] || shell.buttonVisible[3] || shell.buttonVisible[4]);
  EXPECT_EQ(workDirFiles(), *tc.traceFile ? std::vector<std::string>{tc.traceFile} : std::vector<std::string>{});
  // The failing script's transaction was rolled back and nothing was sent after it.
  EXPECT_EQ(webStatements().back(), "ROLLBACK");
  EXPECT_EQ(web.query("SELECT (SELECT GROUP_CONCAT(CONCAT(ID, ':', JMENO) ORDER BY ID) FROM zaci),"
                      " (SELECT GROUP_CONCAT(ID) FROM prehled), (SELECT GROUP_CONCAT(ID) FROM objed),"
                      " (SELECT GROUP_CONCAT(ID) FROM uhrady), (SELECT GROUP_CONCAT(TEXT_A) FROM jidelnicek),"
                      " (SELECT ZAPSANO FROM skola)"),
            std::string(tc.webAfter) + "\n");
  EXPECT_EQ(canteen->query("SELECT ident FROM dba.kqzaci WHERE PRECTENO > '2025-01-01' ORDER BY ident"),
            std::string("ident\n") + tc.markedDiners);
  EXPECT_EQ(canteen->query("SELECT ident FROM dba.kqjidelnicek WHERE PRECTENO > '2025-01-01' ORDER BY ident"),
            std::string("ident\n") + tc.markedMenus);
}

#define LOCKED(table, event)                         \
  "CREATE TRIGGER locked BEFORE " event " ON " table \
  " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'web table locked'"

INSTANTIATE_TEST_SUITE_P(
    Stages, UploadFailureTest,
    ::testing::Values(FailureCase{"NewDiners", LOCKED("zaci", "INSERT"), "noví strávníci - odesílám data", "a1z12.txt",
                                  "127:Starý|old|old|old|NULL|2024-01-01 00:00:00", "", ""},
                      FailureCase{"CorrectedDiners", LOCKED("zaci", "UPDATE"), "oprava strávníků - odesílám data", "",
                                  "125:Nová,127:Starý|old|old|old|NULL|2024-01-01 00:00:00", "1\n", ""},
                      FailureCase{"ServingsHistory", LOCKED("prehled", "INSERT"), "historie výdejů - odesílám data",
                                  "a1p.txt", "125:Nová,127:Opravený|old|old|old|NULL|2024-01-01 00:00:00", "1\n2\n",
                                  ""},
                      FailureCase{"Orders", LOCKED("objed", "INSERT"), "objednávky - odesílám data", "a1o.txt",
                                  "125:Nová,127:Opravený|125|old|old|NULL|2024-01-01 00:00:00", "1\n2\n", ""},
                      FailureCase{"Payments", LOCKED("uhrady", "INSERT"), "úhrady - odesílám data", "a1u.txt",
                                  "125:Nová,127:Opravený|125|125|old|NULL|2024-01-01 00:00:00", "1\n2\n", ""},
                      FailureCase{"NewMenus", LOCKED("jidelnicek", "INSERT"), "jídelníček - odesílám data", "",
                                  "125:Nová,127:Opravený|125|125|125|NULL|2024-01-01 00:00:00", "1\n2\n", ""},
                      FailureCase{"ClosingScript",
                                  "DROP PROCEDURE jidelnicek_dopln; CREATE PROCEDURE jidelnicek_dopln(ico varchar(8)) "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'web table locked'",
                                  "jídelníček - odesílám data", "",
                                  "125:Nová,127:Opravený|125|125|125|Polévka|2024-01-01 00:00:00", "1\n2\n", "1\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The trace file left by a failing stage holds exactly the script that failed.
// A school ICO from the settings file keys every statement of an import and an upload that follows it; the
// default school's rows, unread change included, stay as they were.
TEST_F(UploadTest, SchoolIcoFromTheSettingsFileKeysEveryStatement) {
  setClockForTesting(encodeDateTime({2024, 2, 19, 9, 0, 0, 0}));
  std::ofstream(workDir.file("lunvera.ini"), std::ios::binary)
      << "[LogONms]\r\nPassword=x\r\nICO=12345679\r\n[Web]\r\nPassword=y\r\n";
  const ProgramSettings settings = readProgramSettings(SettingsFile(workDir.file("lunvera.ini")));
  requireSettings(settings, true, true);
  context.ico = settings.schoolIco;

  std::string webSql = sampleWeb;
  for (size_t at; (at = webSql.find("60418273")) != std::string::npos;) webSql.replace(at, 8, "12345679");
  const std::string change = "'oběd', '3.A', 'pondělí 19.2.2024', '1', '0', '2024-02-19', '2024-02-18 07:00:00', 'M')";
  webSql +=
      "INSERT INTO zmeny (ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES ('12345679', "
      "'125', " +
      change + ", ('60418273', '901', " + change +
      ";"
      "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2024-02-18 07:00:00', NULL);"
      "INSERT INTO uhrady (ICO, ID, CASTKA) VALUES ('60418273', 'stays', 3);";
  start(webSql, sampleCanteen);
  auto defaultSchool = [&] {
    return web.query("SELECT ICO, ID, precteno FROM zmeny WHERE ICO='60418273'") +
           web.query("SELECT * FROM skola WHERE ICO='60418273'") +
           web.query("SELECT ICO, ID, CASTKA FROM uhrady WHERE ICO='60418273'");
  };
  const std::string before = defaultSchool();
  ASSERT_EQ(before.empty(), false);

  changeImport(shell, *c, context);
  EXPECT_EQ(runUpload(), "");
  EXPECT_EQ(shell.boxText(),
            "box confirmation: Změny zapsány. Zobrazit protokol?\nbox information: Přeneseno na server.\n");

  // Without the ICO only the connection's set-up, the web tables' column widths, the transaction frames, the time
  // variable and the marking of the rows read by ident.
  std::set<std::string> withoutIco;
  for (const std::string& statement :
       statementsOfRequests(web.statementsOf(c->ZConnection1.threadId()), Dialect::Web)) {
    EXPECT_EQ(statement.find("60418273"), std::string::npos) << statement;
    if (statement.find("12345679") == std::string::npos) withoutIco.insert(utf8FromCp1250(statement));
  }
  EXPECT_EQ(joinLines({withoutIco.begin(), withoutIco.end()}),
            std::string(packetLimitQuery) + "\n" + webWidthsQuery(uploadWebTables()) +
                "\nSET @ted=NOW()\nSET CHARACTER SET cp1250\nSTART TRANSACTION\nUPDATE zmeny SET precteno=@ted WHERE "
                "ident=1\n"
                "commit\n");
  for (const std::string& batch : canteen->batches()) EXPECT_EQ(batch.find("60418273"), std::string::npos) << batch;
  EXPECT_EQ(web.query("SELECT ICO, ID, precteno IS NOT NULL FROM zmeny ORDER BY ICO"),
            "12345679|125|1\n60418273|901|0\n");
  EXPECT_EQ(defaultSchool(), before);
}

TEST_F(UploadTest, FailedServingsHistoryLeavesItsScript) {
  setClockForTesting(encodeDateTime({2024, 2, 19, 9, 0, 0, 0}));
  start(failureWeb, failureCanteen);
  web.exec(LOCKED("prehled", "INSERT"));

  const std::string message = runUpload();
  EXPECT_EQ(message.substr(0, message.find('\n')), "SQL Error: web table locked");

  EXPECT_EQ(joinLines(traceFile("a1p.txt")),
            "START TRANSACTION;\n"
            "SET @ted=NOW();\n"
            "delete from prehled WHERE ICO='60418273';\n"
            "INSERT into prehled (ICO,ID,JIDLO,DATUM,JINE,STAV) VALUES \n"
            "('60418273','125','1','2024-02-12','','V')\n"
            ";\n" +
                dayTexts("prehled", ";") +
                "update prehled set TEXT_A=\"jídlo\", TEXT_B=\"jídlo\" where ico='60418273';\n"
                "commit;\n");
  // The script went as one request holding its statements in order; the server stopped at the failing INSERT
  // (it logs the trigger's SIGNAL under it), then only the rollback.
  const std::vector<std::string> requests = web.statementsOf(c->ZConnection1.threadId());
  ASSERT_GE(requests.size(), 3u);
  std::vector<std::string> sent = statementsOfRequests({requests[requests.size() - 3]}, Dialect::Web);
  for (std::string& statement : sent) statement = utf8FromCp1250(statement);
  // The trace file's lines joined as the script runner joins them.
  std::string traced;
  for (const std::string& line : traceFile("a1p.txt")) traced += cp1250FromUtf8(line) + "\r\n";
  std::vector<std::string> script = statementsOfRequests({traced}, Dialect::Web);
  for (std::string& statement : script) statement = utf8FromCp1250(statement);
  EXPECT_EQ(joinLines(sent), joinLines(script));
  EXPECT_EQ(requests[requests.size() - 2], "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'web table locked'");
  EXPECT_EQ(requests.back(), "ROLLBACK");
  // Nothing of the stage is left on the web.
  EXPECT_EQ(web.query("SELECT ID, dentx FROM prehled"), "old|NULL\n");
}

}  // namespace
