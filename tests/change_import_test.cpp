// The change import against the throwaway web database (with its general query log) and the TDS test server
// (with its log of batches), in a temporary working directory, with the boxes answered by a RecordingShell.
#include "import/change_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run/state_folder.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/platform.h"
#include "db/busy.h"
#include "db/components.h"
#include "import/change_protocol.h"
#include "import/import_record.h"
#include "shell/run_context.h"
#include "support/files.h"
#include "support/recording_shell.h"
#include "support/reply_dropper.h"
#include "support/requests.h"
#include "support/scoped_env.h"
#include "support/scoped_work_dir.h"
#include "support/silent_server.h"
#include "support/tds_server.h"
#include "support/web_server.h"
#include "upload/upload_run.h"

namespace {

// The school's row, another school with unread changes of its own, and an old change already read.
const char* const kSchools =
    "INSERT INTO skola (ICO, poslzmena, precteno) VALUES ('60418273', '2026-03-03 13:00:00', '2026-03-01 10:00:00'),"
    " ('12345678', '2026-03-03 13:00:00', '2026-03-01 10:00:00');"
    "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP, precteno) VALUES"
    " (90, '12345678', '901', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:00:00', 'M', "
    "NULL),"
    " (91, '12345678', '902', 'oběd', '3.A', 'čtvrtek 5.3.2026', '0', '1', '2026-03-05', '2026-03-03 07:00:00', 'M', "
    "NULL),"
    " (92, '60418273', '101', 'oběd', '3.A', 'středa 4.3.2026', '1', '0', '2026-03-04', '2026-02-28 07:00:00', 'M',"
    " '2026-03-01 10:00:00');";

// Sign-offs and sign-ons over two days, two meals and a meal with an apostrophe, groups that net out, differ
// only in letter case or hold only sign-offs, a NULL day, a NULL change time, and TYP NULL, empty and other.
const char* const kChanges =
    "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES"
    " (1, '60418273', '101', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:10:00', 'M'),"
    " (2, '60418273', '102', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:11:00', NULL),"
    " (3, '60418273', '103', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:12:00', ''),"
    " (4, '60418273', '104', 'oběd', '3.A', 'čtvrtek 5.3.2026', '0', '1', '2026-03-05', '2026-03-03 08:00:00', 'M'),"
    " (5, '60418273', '105', 'oběd', '3.A', 'čtvrtek 5.3.2026', '0', '1', '2026-03-05', '2026-03-03 08:01:00', 'M'),"
    " (6, '60418273', '106', 'oběd', '3.A', 'čtvrtek 5.3.2026', '0', '1', '2026-03-05', '2026-03-03 08:02:00', 'M'),"
    " (7, '60418273', '107', 'oběd', '4.B', 'čtvrtek 5.3.2026', '2', '0', '2026-03-05', '2026-03-03 09:00:00', 'M'),"
    " (8, '60418273', '108', 'oběd', '4.B', 'čtvrtek 5.3.2026', '2', '0', '2026-03-05', '2026-03-03 09:01:00', 'M'),"
    " (9, '60418273', '109', 'svačina', '3.a', 'čtvrtek 5.3.2026', '0', '1', '2026-03-05', '2026-03-03 10:00:00', 'M'),"
    " (10, '60418273', '110', 'svačina', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 10:01:00', "
    "'M'),"
    " (11, '60418273', '111', 'oběd''2', '1.C', 'pátek 6.3.2026', '0', '1', '2026-03-06', '2026-03-03 11:00:00', 'M'),"
    " (12, '60418273', '112', 'oběd''2', '1.C', 'pátek 6.3.2026', '0', '2', '2026-03-06', '2026-03-03 11:01:00', 'M'),"
    " (13, '60418273', '113', 'oběd''2', '1.C', 'pátek 6.3.2026', '0', '2', '2026-03-06', '2026-03-03 11:02:00', 'x'),"
    " (14, '60418273', '114', 'oběd', '2.D', NULL, '0', '3', NULL, '2026-03-03 12:00:00', 'M'),"
    " (15, '60418273', '115', 'oběd', '2.D', 'pátek 6.3.2026', '1', '2', '2026-03-06', NULL, NULL),"
    " (16, '60418273', '116', 'oběd', '4.B', 'pátek 6.3.2026', '0', '4', '2026-03-06', '2026-03-03 13:00:00', 'M');";

const char* const kOneChange =
    "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES"
    " (1, '60418273', '101', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:10:00', 'M');";

// The canteen view made to take one change per diner, so that a second change of a diner is refused.
const char* const kqzmenyKeyedById =
    "DROP TABLE dba.kqzmeny CREATE TABLE dba.kqzmeny (ICO varchar(8) NULL, ID varchar(10) NOT NULL PRIMARY KEY, "
    "DATUM datetime NULL, SKUPINA varchar(10) NULL, JIDLO varchar(10) NULL, OBJ_P varchar(1) NULL, OBJ_N varchar(1) "
    "NULL, DATCAS datetime NULL, TYP char(1) NULL)";

// What the import asks the canteen for the widths of the view's columns.
const std::string widthsQuery = "select top 0 * from dba.kqzmeny";

// What the web receives for the protocol, from the count query to the summary query.
std::vector<std::string> protocolStatements() {
  const std::string head = "select *,count(*) as kolik from zmeny WHERE precteno is null and ICO='60418273'\r\n";
  const std::string offs = " and OBJ_N=\"0\" group by datum,jidlo,skupina order by datum,jidlo,skupina";
  const std::string ons = " and OBJ_P=\"0\" group by datum,jidlo,skupina,obj_n order by datum,jidlo,skupina,obj_n";
  return {"select count(*) as pocet from zmeny WHERE precteno is null and ICO='60418273'",
          "select * from skola WHERE ICO='60418273'",
          head + offs,
          head + ons,
          "START TRANSACTION",
          "DROP table IF EXISTS tmp60418273",
          "CREATE table tmp60418273\r\n" + head + offs,
          "INSERT into tmp60418273\r\n" + head + ons,
          "commit",
          "select * from tmp60418273 order by datum, jidlo, skupina, obj_p, obj_n",
          "select * from zmeny WHERE precteno is null and ICO='60418273'"};
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The protocol's statements and, once the changes are read, the search for characters Windows-1250 lacks.
std::vector<std::string> readStatements() {
  return concat(protocolStatements(),
                {"select ident,HEX(CONVERT(ID USING utf8mb4)) as ID,HEX(CONVERT(SKUPINA USING utf8mb4)) as SKUPINA,"
                 "HEX(CONVERT(JIDLO USING utf8mb4)) as JIDLO,HEX(CONVERT(OBJ_P USING utf8mb4)) as OBJ_P,"
                 "HEX(CONVERT(OBJ_N USING utf8mb4)) as OBJ_N from zmeny WHERE precteno is null and ICO='60418273' and "
                 "(CONVERT(ID USING cp1250) like '%?%' or CONVERT(SKUPINA USING cp1250) like '%?%' or CONVERT(JIDLO "
                 "USING cp1250) like '%?%' or CONVERT(OBJ_P USING cp1250) like '%?%' or CONVERT(OBJ_N USING cp1250) "
                 "like '%?%')"});
}

// The default school's import with the protocol in the working directory and no record.
const RunContext kSchool = {.ico = "60418273"};

// Runs one import on `c`; the message it ended with (UTF-8), "" when it ended normally.
std::string importError(Shell& shell, Components& c, const RunContext& context = kSchool) {
  try {
    changeImport(shell, c, context);
  } catch (const AppError& e) {
    return utf8FromCp1250(e.message());
  }
  return "";
}

class ChangeImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web.exec(kSchools);
    setClockForTesting(encodeDateTime({2026, 3, 4, 9, 5, 7}));
    c = std::make_unique<Components>(web.settings(), tds.settings());
  }
  void TearDown() override {
    setClockForTesting(-1);
    setBusyHandler(nullptr);
  }

  // The web statements of the import from its count query on (the connection's opening and its packet-limit
  // query left out), the logged requests cut back into statements.
  std::vector<std::string> webStatements() {
    std::vector<std::string> all = statementsOfRequests(web.statementsOf(c->ZConnection1.threadId()), Dialect::Web);
    std::erase(all, std::string(packetLimitQuery));
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind("select count(*)", 0) == 0) return {all.begin() + static_cast<long>(i), all.end()};
    return all;
  }
  // The canteen batches that wrote to dba.kqzmeny (its reads, the widths and the counts, left out).
  std::vector<std::string> canteenInserts() {
    std::vector<std::string> found;
    for (const std::string& batch : tds.batches())
      if (batch.find("kqzmeny") != std::string::npos && batch.rfind("select", 0) != 0) found.push_back(batch);
    return found;
  }
  // The error message the import ended with, "" when it ended normally.
  std::string runImport() {
    try {
      changeImport(shell, *c, context());
    } catch (const AppError& e) {
      return utf8FromCp1250(e.message());
    }
    return "";
  }

  WebDb web;
  TdsServer tds;
  ScopedWorkDir dir;
  RecordingShell shell;
  std::unique_ptr<Components> c;
  // The import's run context: the default school, the record kept only by the tests that set `recordStem`.
  RunContext context() const { return {ico, settingsPath, "", recordStem}; }

  std::string ico = "60418273";
  std::string settingsPath;
  std::string recordStem;
};

// What an import says when nothing reached the canteen.
const std::string kNothingWritten =
    "Do databáze jídelny se nic nezapsalo: změny zůstávají na webu nepřečtené a příští příjem změn je zapíše. Protokol "
    "izmeny.txt je dál ten z posledního příjmu změn, který se zapsal.";

TEST_F(ChangeImportTest, WithoutChangesStampsOnlyTheSchoolAndLeavesTheProtocol) {
  { std::ofstream(kChangeProtocolFile, std::ios::binary) << "old\r\n"; }

  EXPECT_EQ(runImport(), "");

  EXPECT_EQ(joined(webStatements(), "\n"),
            "select count(*) as pocet from zmeny WHERE precteno is null and ICO='60418273'\n"
            "select * from skola WHERE ICO='60418273'\n"
            "START TRANSACTION\nSET @ted=NOW()\nUPDATE skola SET precteno=@ted WHERE ICO='60418273'\ncommit");
  EXPECT_EQ(shell.eventText(),
            "Button1 disabled\nButton3 hidden\nButton4 hidden\n"
            "box information: Na serveru nejsou změny.\nButton1 enabled\n");
  EXPECT_EQ(readFile(kChangeProtocolFile), "old\r\n");
  EXPECT_EQ(web.query("SELECT ICO, precteno > '2026-03-01 10:00:00' FROM skola ORDER BY ICO"),
            "12345678|0\n60418273|1\n");
  EXPECT_EQ(web.query("SELECT ident FROM zmeny WHERE precteno IS NOT NULL"), "92\n");
  EXPECT_TRUE(tds.batches().empty());
}

TEST_F(ChangeImportTest, ImportsEveryUnreadChangeWritesTheProtocolAndStampsWithOneTime) {
  web.exec(kChanges);

  EXPECT_EQ(runImport(), "");

  EXPECT_EQ(readFile(kChangeProtocolFile), readFile(std::string(LUNVERA_SOURCE_DIR) + "/tests/data/izmeny_golden.txt"));
  // Kept also as the copy of its day and time, which the journal names; nothing is left beside it.
  EXPECT_EQ(shell.keptFiles, std::vector<std::string>{"protokoly/izmeny-2026-03-04-090507.txt"});
  EXPECT_EQ(readFile("protokoly/izmeny-2026-03-04-090507.txt"), readFile(kChangeProtocolFile));
  EXPECT_FALSE(std::filesystem::exists(kPendingChangeProtocolFile));

  // The one INSERT batch, byte for byte: CR LF between its lines, one value to a line.
  EXPECT_EQ(canteenInserts(), std::vector<std::string>{
                                  readFile(std::string(LUNVERA_SOURCE_DIR) + "/tests/data/kqzmeny_insert_golden.sql")});
  EXPECT_EQ(tds.query("SELECT count(*) AS n FROM dba.kqzmeny WHERE ICO='60418273'"), "n\n16\n");

  std::vector<std::string> readMark = {"START TRANSACTION", "SET @ted=NOW()"};
  for (int ident = 1; ident <= 16; ++ident)
    readMark.push_back("UPDATE zmeny SET precteno=@ted WHERE ident=" + std::to_string(ident));
  readMark.push_back("UPDATE skola SET precteno=@ted WHERE ICO='60418273'");
  readMark.push_back("commit");
  EXPECT_EQ(joined(webStatements(), "\n"), joined(concat(readStatements(), readMark), "\n"));

  // Every imported change and the school row carry the same new stamp; the rest is untouched.
  EXPECT_EQ(web.query("SELECT count(*), count(DISTINCT z.precteno) FROM zmeny z JOIN skola s ON s.ICO = z.ICO"
                      " WHERE z.ident <= 16 AND z.precteno = s.precteno AND s.precteno > '2026-03-01 10:00:00'"),
            "16|1\n");
  EXPECT_EQ(web.query("SELECT ident, precteno FROM zmeny WHERE ident > 16 ORDER BY ident"),
            "90|NULL\n91|NULL\n92|2026-03-01 10:00:00\n");
  EXPECT_EQ(web.query("SELECT precteno FROM skola WHERE ICO = '12345678'"), "2026-03-01 10:00:00\n");

  EXPECT_EQ(shell.eventText(),
            "Button1 disabled\nButton3 hidden\nButton4 hidden\n"
            "box confirmation: Změny zapsány. Zobrazit protokol?\nButton1 enabled\n");
}

TEST_F(ChangeImportTest, YesShowsTheProtocolAndWaitsForTheViewer) {
  web.exec(kOneChange);
  shell.answers = {BoxAnswer::Yes};
  bool button1EnabledWhileShown = true;
  shell.onShowProtocol = [&](const std::string&) { button1EnabledWhileShown = shell.buttonEnabled[1]; };

  EXPECT_EQ(runImport(), "");

  EXPECT_EQ(shell.eventText(),
            "Button1 disabled\nButton3 hidden\nButton4 hidden\n"
            "box confirmation: Změny zapsány. Zobrazit protokol?\n"
            "protocol shown: izmeny.txt\nButton1 enabled\n");
  EXPECT_FALSE(button1EnabledWhileShown);
}

TEST_F(ChangeImportTest, RejectedInsertStampsNothingAndKeepsThePreviousProtocol) {
  web.exec(kOneChange);
  { std::ofstream(kChangeProtocolFile, std::ios::binary) << "old\r\n"; }
  // The canteen holds a change of the diner already and refuses another.
  tds.exec(std::string(kqzmenyKeyedById) + " INSERT INTO dba.kqzmeny (ID) VALUES ('101')");
  tds.clearLog();

  const std::string error = runImport();
  EXPECT_EQ(error.substr(error.find('\n') + 1), kNothingWritten) << error;

  // One change: the 4 header lines and its 9 value lines, no "," line.
  const std::vector<std::string> sent = canteenInserts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::count(sent[0].begin(), sent[0].end(), '\n'), 12);
  EXPECT_EQ(sent[0].find("\r\n,\r\n"), std::string::npos);

  EXPECT_EQ(joined(webStatements(), "\n"),
            joined(concat(readStatements(),
                          {"START TRANSACTION", "SET @ted=NOW()", "UPDATE zmeny SET precteno=@ted WHERE ident=1",
                           "UPDATE skola SET precteno=@ted WHERE ICO='60418273'", "ROLLBACK"}),
                   "\n"));
  EXPECT_EQ(web.query("SELECT ident, precteno FROM zmeny WHERE ident = 1"), "1|NULL\n");
  EXPECT_EQ(web.query("SELECT precteno FROM skola WHERE ICO = '60418273'"), "2026-03-01 10:00:00\n");
  EXPECT_EQ(readFile(kChangeProtocolFile), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(kPendingChangeProtocolFile));
  EXPECT_FALSE(std::filesystem::exists(kChangeProtocolCopies));
  EXPECT_TRUE(shell.keptFiles.empty());
  EXPECT_FALSE(shell.buttonEnabled[1]);
  EXPECT_FALSE(shell.buttonVisible[3]);
  EXPECT_EQ(shell.boxText(), "");
}

TEST_F(ChangeImportTest, FailingReadMarkRollsBackAndSendsNothingToTheCanteen) {
  web.exec(kOneChange);
  web.exec(
      "CREATE TRIGGER skola_locked BEFORE UPDATE ON skola FOR EACH ROW"
      " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'skola is locked'");

  EXPECT_EQ(runImport(), "SQL Error: skola is locked\n" + kNothingWritten);

  std::vector<std::string> sent = webStatements();  // the server logs the trigger's statement too
  std::erase_if(sent, [](const std::string& s) { return s.rfind("SIGNAL", 0) == 0; });
  EXPECT_EQ(joined(sent, "\n"),
            joined(concat(readStatements(),
                          {"START TRANSACTION", "SET @ted=NOW()", "UPDATE zmeny SET precteno=@ted WHERE ident=1",
                           "UPDATE skola SET precteno=@ted WHERE ICO='60418273'", "ROLLBACK"}),
                   "\n"));
  EXPECT_EQ(web.query("SELECT ident, precteno FROM zmeny WHERE ident = 1"), "1|NULL\n");
  EXPECT_TRUE(canteenInserts().empty());
  EXPECT_FALSE(shell.buttonEnabled[1]);
}

TEST_F(ChangeImportTest, UnwritableProtocolSendsNothingToTheCanteen) {
  web.exec(kOneChange);
  std::filesystem::permissions(
      dir.path(),
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  // Root writes into read-only folders; the import runs as an ordinary user for as long as it takes.
  const bool root = geteuid() == 0;
  if (root) ASSERT_EQ(seteuid(65534), 0);
  const std::string error = runImport();
  if (root) ASSERT_EQ(seteuid(0), 0);

  EXPECT_EQ(error, "Cannot create file \"izmeny.novy.txt\". Permission denied");
  EXPECT_FALSE(std::filesystem::exists(kChangeProtocolFile));
  EXPECT_TRUE(canteenInserts().empty());
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE precteno >= '2026-03-02'"), "0\n");
  EXPECT_EQ(web.query("SELECT precteno FROM skola WHERE ICO = '60418273'"), "2026-03-01 10:00:00\n");
  EXPECT_FALSE(shell.buttonEnabled[1]);
}

TEST_F(ChangeImportTest, ChangesReadElsewhereAfterTheCountEndAsNoChanges) {
  web.exec(kOneChange);
  // Another program reads the change between the count and the select.
  bool readElsewhere = false;
  setBusyHandler([&](bool busy) {
    if (busy && !readElsewhere && !c->ZQuery1.sql().empty() &&
        c->ZQuery1.sql()[0].rfind("select * from zmeny", 0) == 0) {
      readElsewhere = true;
      web.exec("UPDATE zmeny SET precteno = '2026-03-02 08:00:00' WHERE ident = 1");
    }
  });

  EXPECT_EQ(runImport(), "");

  ASSERT_TRUE(readElsewhere);
  EXPECT_EQ(joined(webStatements(), "\n"),
            joined(concat(protocolStatements(), {"START TRANSACTION", "SET @ted=NOW()",
                                                 "UPDATE skola SET precteno=@ted WHERE ICO='60418273'", "commit"}),
                   "\n"));
  EXPECT_TRUE(canteenInserts().empty());
  EXPECT_EQ(shell.eventText(),
            "Button1 disabled\nButton3 hidden\nButton4 hidden\n"
            "box information: Na serveru nejsou změny.\nButton1 enabled\n");
  EXPECT_EQ(web.query("SELECT precteno > '2026-03-01 10:00:00' FROM skola WHERE ICO = '60418273'"), "1\n");
}

// A school ICO the web has no skola row for (one digit off): refused before anything is written, with unread
// changes of its own or without.
struct UnknownSchoolCase {
  const char* name;
  const char* changes;                  // the unknown school's unread changes (web SQL), "" for none
  std::vector<std::string> statements;  // what reaches the web
};

class UnknownSchoolImportTest : public ChangeImportTest, public ::testing::WithParamInterface<UnknownSchoolCase> {};

TEST_P(UnknownSchoolImportTest, IsRefusedBeforeAnythingIsWritten) {
  if (*GetParam().changes) web.exec(GetParam().changes);
  const std::string before = web.query("SELECT * FROM skola ORDER BY ICO") + web.query("SELECT * FROM zmeny");
  ico = "60418274";
  settingsPath = "/etc/lunvera/lunvera.ini";

  EXPECT_EQ(
      runImport(),
      "Webová databáze nezná školu s IČO 60418274: tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani "
      "odesláno.\n"
      "Zkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n" +
          pathText("/etc/lunvera/lunvera.ini") +
          "\n"
          "Je-li IČO správné, školu do webové databáze zaregistruje poskytovatel webové služby: obraťte se na něj.");

  EXPECT_EQ(joined(webStatements(), "\n"), joined(GetParam().statements, "\n"));
  EXPECT_EQ(web.query("SELECT * FROM skola ORDER BY ICO") + web.query("SELECT * FROM zmeny"), before);
  EXPECT_TRUE(tds.batches().empty());
  EXPECT_FALSE(std::filesystem::exists(kChangeProtocolFile));
  EXPECT_EQ(shell.eventText(), "Button1 disabled\nButton3 hidden\nButton4 hidden\n");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UnknownSchoolImportTest,
    ::testing::Values(
        // The school row is read before the school's stamp: no write statement is sent.
        UnknownSchoolCase{"WithoutChanges",
                          "",
                          {"select count(*) as pocet from zmeny WHERE precteno is null and ICO='60418274'",
                           "select * from skola WHERE ICO='60418274'"}},
        // The school row is read before the protocol: neither the protocol nor its summary table is made.
        UnknownSchoolCase{
            "WithChanges",
            "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES"
            " (1, '60418274', '101', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', "
            "'2026-03-03 07:10:00', 'M');",
            {"select count(*) as pocet from zmeny WHERE precteno is null and ICO='60418274'",
             "select * from skola WHERE ICO='60418274'"}}),
    [](const ::testing::TestParamInfo<UnknownSchoolCase>& info) { return std::string(info.param.name); });

// The stamp counts the row it found even when it changes nothing (a second import within the same second).
TEST_F(ChangeImportTest, SecondImportInTheSameSecondIsNotTakenForAnUnknownSchool) {
  web.exec("UPDATE skola SET precteno = NOW() + INTERVAL 1 DAY WHERE ICO = '60418273'");
  web.exec("CREATE TRIGGER skola_same BEFORE UPDATE ON skola FOR EACH ROW SET NEW.precteno = OLD.precteno");

  EXPECT_EQ(runImport(), "");

  EXPECT_EQ(shell.boxText(), "box information: Na serveru nejsou změny.\n");
}

// Many changes of one day and meal: even ones sign off from order 1, odd ones sign on to order 2, in groups
// 3.A and 4.B. The change with index `badAt` carries the diner of the first change again.
std::string manyChanges(int count, int badAt = -1) {
  std::string sql =
      "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES ";
  for (int k = 0; k < count; ++k) {
    sql += std::string(k ? "," : "") + "(" + std::to_string(100 + k) + ", '60418273', '" +
           std::to_string(k == badAt ? 1000 : 1000 + k) + "', 'oběd', '" + (k % 4 < 2 ? "3.A" : "4.B") +
           "', 'čtvrtek 5.3.2026', '" + (k % 2 ? "0', '2'" : "1', '0'") + ", '2026-03-05', '2026-03-03 07:10:00', 'M')";
  }
  return sql;
}

// The canteen batch for manyChanges(count, badAt): INSERTs of the given sizes, framed by a canteen transaction when
// there is more than one.
std::string manyChangesBatch(const std::vector<int>& insertSizes, int badAt = -1) {
  std::vector<std::string> lines;
  if (insertSizes.size() > 1) lines = {"SET XACT_ABORT ON", "BEGIN TRANSACTION"};
  int k = 0;
  for (int size : insertSizes) {
    lines.insert(lines.end(), {"INSERT INTO dba.kqzmeny", " ([ICO],[ID],[DATUM],[SKUPINA],",
                               " [JIDLO],[OBJ_P],[OBJ_N],[DATCAS],[TYP])", "VALUES "});
    for (int row = 0; row < size; ++row, ++k) {
      if (row) lines.push_back(",");
      lines.insert(lines.end(), {"('60418273',", "'" + std::to_string(k == badAt ? 1000 : 1000 + k) + "',",
                                 "'2026-03-05',", std::string(k % 4 < 2 ? "'3.A'," : "'4.B',"), cz("'oběd',"),
                                 k % 2 ? "'0'," : "'1',", k % 2 ? "'2'," : "'0',", "'2026-03-03 07:10:00',", "'m')"});
    }
  }
  if (insertSizes.size() > 1) lines.push_back("COMMIT TRANSACTION");
  return joined(lines, "\r\n");
}

TEST_F(ChangeImportTest, MoreThanAThousandChangesGoInThousandRowInsertsOfOneCanteenTransaction) {
  struct Case {
    int changes;
    std::vector<int> insertSizes;
  } cases[] = {{1000, {1000}}, {2500, {1000, 1000, 500}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.changes) + " changes");
    web.exec("DELETE FROM zmeny WHERE ICO = '60418273'; " + manyChanges(k.changes));
    tds.exec("DELETE FROM dba.kqzmeny");
    tds.clearLog();

    ASSERT_EQ(runImport(), "");

    EXPECT_TRUE(canteenInserts() == std::vector<std::string>{utf8FromCp1250(manyChangesBatch(k.insertSizes))})
        << "the canteen receives one batch, byte for byte";
    EXPECT_EQ(tds.query("SELECT count(*) AS n, count(DISTINCT ID) AS ids FROM dba.kqzmeny"),
              "n|ids\n" + std::to_string(k.changes) + "|" + std::to_string(k.changes) + "\n");
    EXPECT_EQ(web.query("SELECT count(*) FROM zmeny z JOIN skola s ON s.ICO = z.ICO WHERE z.ICO = '60418273'"
                        " AND z.precteno = s.precteno AND s.precteno > '2026-03-01 10:00:00'"),
              std::to_string(k.changes) + "\n");
  }
  const std::string n = "  625  ";
  EXPECT_EQ(readFile(kChangeProtocolFile), cz("odhlášky na den po skupinách\r\n"
                                              "----------------------------\r\n"
                                              "   datum               jídlo    skupina    počet\r\n"
                                              "------------------------------------------------\r\n"
                                              "\r\n"
                                              "čtvrtek 5.3.2026         oběd      3.A       625  \r\n"
                                              "čtvrtek 5.3.2026         oběd      4.B       625  \r\n"
                                              "\r\n\r\n"
                                              "přihlášení na den po skupinách\r\n"
                                              "------------------------------\r\n"
                                              "   datum               jídlo    skupina    počet\r\n"
                                              "------------------------------------------------\r\n"
                                              "\r\n"
                                              "čtvrtek 5.3.2026         oběd      3.A       625  \r\n"
                                              "čtvrtek 5.3.2026         oběd      4.B       625  \r\n"
                                              "\r\n\r\n"
                                              "sumarizace na den \r\n"
                                              "------------------------------\r\n"
                                              "   datum               jídlo    skupina     A    B    C    D\r\n"
                                              "------------------------------------------------------------\r\n"
                                              "\r\n"
                                              "čtvrtek 5.3.2026         oběd      3.A   -625  625    0    0\r\n"
                                              "čtvrtek 5.3.2026         oběd      4.B   -625  625    0    0\r\n"
                                              "\r\n\r\n"
                                              "4.3.2026 9:05:07\r\n"));
}

TEST_F(ChangeImportTest, RefusedRowInALaterInsertLeavesTheCanteenWithoutAnyAndEveryChangeUnread) {
  web.exec(manyChanges(2500, 1500));
  // The canteen takes one change per diner: the 1,501st change repeats the first one's diner.
  tds.exec(kqzmenyKeyedById);
  tds.clearLog();

  EXPECT_EQ(runImport(),
            "General SQL Server error: Check messages from the SQL Server  \rViolation of PRIMARY KEY constraint "
            "'PK_kqzmeny'. Cannot insert duplicate key in object 'dba.kqzmeny'. \r\n" +
                kNothingWritten);

  const std::vector<std::string> sent = canteenInserts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0] == utf8FromCp1250(manyChangesBatch({1000, 1000, 500}, 1500)))
      << "three INSERTs in one canteen transaction, the refused row in the second";
  EXPECT_EQ(tds.query("SELECT count(*) AS n, @@trancount AS t FROM dba.kqzmeny"), "n|t\n0|0\n");
  EXPECT_EQ(web.query("SELECT count(*), count(precteno) FROM zmeny WHERE ICO = '60418273' AND ident >= 100"),
            "2500|0\n");
  EXPECT_EQ(web.query("SELECT precteno FROM skola WHERE ICO = '60418273'"), "2026-03-01 10:00:00\n");
  EXPECT_FALSE(shell.buttonEnabled[1]);
}

TEST_F(ChangeImportTest, TextsWithNulQuoteBackslashAndLineBreakArriveIntact) {
  // The meal and the group hold every character that could end a literal or a statement early.
  web.exec(
      "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES"
      " (1, '60418273', '101', CONCAT('a', CHAR(0), 'b''c\\\\d'), CONCAT('x', CHAR(13), CHAR(10), 'y;', CHAR(0)),"
      " 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:10:00', 'M')");
  ASSERT_EQ(web.query("SELECT length(JIDLO), length(SKUPINA) FROM zmeny WHERE ident = 1"), "7|6\n");

  EXPECT_EQ(runImport(), "");

  using namespace std::string_literals;
  EXPECT_EQ(tds.query("SELECT JIDLO, SKUPINA FROM dba.kqzmeny"), "JIDLO|SKUPINA\na\0b'c\\d|x\r\ny;\0\n"s);
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE precteno IS NULL AND ICO = '60418273'"), "0\n");
}

// What the import adds to the canteen's error when the answer to its INSERT was lost.
const std::string kAnswerLost =
    "Odpověď databáze jídelny na zápis změn se ztratila: změny v ní už mohou být, ale na webu zůstávají "
    "nepřečtené. Než spustíte příjem změn znovu, zkontrolujte v programu jídelny (pohled dba.kqzmeny), zda v něm změny "
    "z protokolu izmeny.txt už jsou; pokud ano, příjem změn znovu nespouštějte (zapsal by je podruhé) a požádejte "
    "poskytovatele webové služby, ať je označí jako přečtené.";

// How long a call took, in seconds.
template <typename F>
double secondsFor(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(ChangeImportTest, SilentCanteenEndsInATimeoutWhileTheWebStaysUnlocked) {
  web.exec(kOneChange);
  // The last import's protocol, which the kitchen may print again.
  const std::string previous = cz("odhlášky na den po skupinách\r\n5.3.2026 oběd 3.A 2\r\n");
  { std::ofstream(kChangeProtocolFile, std::ios::binary) << previous; }
  SilentServer silent;
  CanteenSettings canteen = tds.settings();
  canteen.host = silent.host();
  canteen.port = silent.port();
  canteen.connectTimeout = 2;
  c = std::make_unique<Components>(web.settings(), canteen);

  // While the program waits for the canteen login, the web service stamps a sign-on in the school's row; it
  // gives up after 1 s when the row is locked.
  std::string webService = "no canteen login seen";
  std::thread service([&] {
    if (!silent.waitForConnection(10000)) return;
    try {
      web.exec(
          "SET SESSION innodb_lock_wait_timeout = 1;"
          "UPDATE skola SET poslzmena = '2026-03-04 09:00:00' WHERE ICO = '60418273'");
      webService = "updated";
    } catch (const std::exception& e) {
      webService = e.what();
    }
  });
  std::string error;
  const double seconds = secondsFor([&] { error = runImport(); });
  service.join();

  // FreeTDS 1.3 (Linux) names the errno its connect left behind; 1.5 (the Windows build) reports the login's
  // timeout without a system error.
#ifdef _WIN32
  const char* const systemError = "";
#else
  const char* const systemError = "Operation now in progress";
#endif
  EXPECT_EQ(error, std::string("Adaptive Server connection timed out (127.0.0.1) ") + systemError +
                       " \rAdaptive Server connection failed (127.0.0.1)  \r\n" + kNothingWritten);
  EXPECT_EQ(readFile(kChangeProtocolFile), previous) << "the protocol lists what was written, byte for byte";
  EXPECT_FALSE(std::filesystem::exists(kPendingChangeProtocolFile));
  EXPECT_TRUE(changeProtocolCopies().empty());
  // The error names the timeout; the bound only says the run did not hang (the machine may be loaded).
  EXPECT_GE(seconds, 2.0);
  EXPECT_LT(seconds, 60.0);
  EXPECT_EQ(webService, "updated");
  EXPECT_EQ(web.query("SELECT poslzmena, precteno FROM skola WHERE ICO = '60418273'"),
            "2026-03-04 09:00:00|2026-03-01 10:00:00\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE precteno IS NULL AND ICO = '60418273'"), "1\n");
  EXPECT_EQ(joined(webStatements(), "\n"), joined(protocolStatements(), "\n")) << "no stamp was started";
  EXPECT_FALSE(shell.buttonEnabled[1]);
}

TEST_F(ChangeImportTest, SilentWebEndsInATimeout) {
  web.exec(kOneChange);
  SilentServer silent;
  WebSettings settings = web.settings();
  settings.host = silent.host();
  settings.port = silent.port();
  settings.connectTimeout = 2;
  c = std::make_unique<Components>(settings, tds.settings());

  std::string error;
  const double seconds = secondsFor([&] { error = runImport(); });

  // The system error is ETIMEDOUT (110) on Linux; MariaDB Connector/C's Windows build names none (0) for a read
  // timeout.
#ifdef _WIN32
  const char* const systemError = "0";
#else
  const char* const systemError = "110";
#endif
  EXPECT_EQ(error, std::string("SQL Error: Lost connection to server at 'handshake: reading initial communication "
                               "packet', system error: ") +
                       systemError);
  // The error names the timeout; the bound only says the run did not hang (the machine may be loaded).
  EXPECT_GE(seconds, 2.0);
  EXPECT_LT(seconds, 60.0);
  EXPECT_EQ(silent.accepted(), 1);
  EXPECT_TRUE(canteenInserts().empty());
  EXPECT_EQ(shell.eventText(), "Button1 disabled\nButton3 hidden\nButton4 hidden\n");
}

TEST_F(ChangeImportTest, CanteenStatementTimeoutLeavesEveryChangeUnread) {
  web.exec(kOneChange);
  CanteenSettings canteen = tds.settings();
  canteen.statementTimeout = 2;
  c = std::make_unique<Components>(web.settings(), canteen);
  // Another canteen session holds the database in an open transaction once the import's INSERT is ready (after the
  // import counted the canteen's rows): the INSERT waits for it.
  CanteenConnection holder(tds.settings());
  holder.open();
  bool held = false;
  setBusyHandler([&](bool busy) {
    if (!busy && !held && c->ZQuery22.active() && c->ZQuery22.sql()[0].rfind("select * from dba.kqzmeny", 0) == 0) {
      held = true;
      holder.execute("BEGIN TRANSACTION");
    }
  });

  std::string error;
  const double seconds = secondsFor([&] { error = runImport(); });
  holder.execute("ROLLBACK");

  EXPECT_EQ(error, "Adaptive Server connection timed out  \rDBPROCESS is dead or not enabled  \r\n" + kAnswerLost)
      << "the INSERT was sent: the canteen may have taken it before it was cancelled";
  // The error names the timeout; the bound only says the run did not hang (the machine may be loaded).
  EXPECT_GE(seconds, 2.0);
  EXPECT_LT(seconds, 60.0);
  EXPECT_EQ(tds.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n0\n") << "the cancelled INSERT never ran";
  EXPECT_EQ(joined(webStatements(), "\n"),
            joined(concat(readStatements(),
                          {"START TRANSACTION", "SET @ted=NOW()", "UPDATE zmeny SET precteno=@ted WHERE ident=1",
                           "UPDATE skola SET precteno=@ted WHERE ICO='60418273'", "ROLLBACK"}),
                   "\n"));
  EXPECT_EQ(web.query("SELECT ident, precteno FROM zmeny WHERE ident = 1"), "1|NULL\n");
  EXPECT_EQ(web.query("SELECT precteno FROM skola WHERE ICO = '60418273'"), "2026-03-01 10:00:00\n");
  EXPECT_FALSE(shell.buttonEnabled[1]);
}

// The link fails once the INSERT has reached the canteen: the canteen takes it, its answer never arrives. The
// import logs in again, finds the change in dba.kqzmeny and stamps it as if the answer had come.
TEST_F(ChangeImportTest, LostAnswerToTheInsertIsLookedForAndTheChangeMarkedInTheSameRun) {
  web.exec(kOneChange);
  ReplyDropper link(tds.port(), utf16le("INSERT INTO dba.kqzmeny"));
  CanteenSettings canteen = tds.settings();
  canteen.port = link.port();
  c = std::make_unique<Components>(web.settings(), canteen);
  recordStem = dir.file("record");

  EXPECT_EQ(runImport(), "");

  EXPECT_TRUE(link.dropped());
  EXPECT_EQ(tds.query("SELECT ID FROM dba.kqzmeny"), "ID\n101\n") << "the change once";
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny z JOIN skola s ON s.ICO = z.ICO WHERE z.ident = 1 AND "
                      "z.precteno = s.precteno"),
            "1\n");
  EXPECT_EQ(shell.eventText(),
            "Button1 disabled\nButton3 hidden\nButton4 hidden\n"
            "box information: Odpověď databáze jídelny na zápis změn se ztratila. Po novém spojení příjem změn ověřil, "
            "že v pohledu dba.kqzmeny jsou všechny změny (1), a označil je na webu jako přečtené.\n"
            "box confirmation: Změny zapsány. Zobrazit protokol?\nButton1 enabled\n");
  EXPECT_EQ(ImportRecord(recordStem).state(), RecordState::None);
}

// The link fails before the INSERT reaches the canteen: a new login finds none of the changes, the operator is
// told they stay unread, and the next import sends each once.
TEST_F(ChangeImportTest, InsertLostOnTheWayIsFoundMissingAndSentByTheNextImport) {
  web.exec(kChanges);
  ReplyDropper link(tds.port(), utf16le("INSERT INTO dba.kqzmeny"), ReplyDropper::Cut::Request);
  CanteenSettings canteen = tds.settings();
  canteen.port = link.port();
  c = std::make_unique<Components>(web.settings(), canteen);
  recordStem = dir.file("record");

  const std::string error = runImport();

  EXPECT_TRUE(link.dropped());
  EXPECT_EQ(error.substr(error.find('\n') + 1),
            "Odpověď databáze jídelny na zápis změn se ztratila. Po novém spojení příjem změn ověřil, že změny v "
            "pohledu dba.kqzmeny nejsou: databáze jídelny je nepřevzala, na webu zůstávají nepřečtené a příští "
            "příjem změn je zapíše.")
      << error;
  EXPECT_EQ(tds.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n0\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "16\n");
  EXPECT_EQ(ImportRecord(recordStem).state(), RecordState::None);

  c = std::make_unique<Components>(web.settings(), tds.settings());
  EXPECT_EQ(runImport(), "");
  EXPECT_EQ(tds.query("SELECT count(*) AS n, count(DISTINCT ID) AS d FROM dba.kqzmeny"), "n|d\n16|16\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
}

// The web connection is cut just before the read-mark's commit: the canteen holds the changes, the web lost its
// stamps. The next import, through another address of the same server, finds the record, checks it against both
// databases, marks the changes read, sends nothing twice and says so.
TEST_F(ChangeImportTest, CutBeforeTheReadMarkCommitIsSettledByTheNextImportWithoutSendingTwice) {
  web.exec(kChanges);
  // A request that is "commit" alone: the read-mark's (the protocol's script sends its commit with others).
  ReplyDropper link(static_cast<int>(web.port()), std::string("\x03") + "commit", ReplyDropper::Cut::Request);
  WebSettings cut = web.settings();
  cut.port = link.port();
  cut.compress = false;
  cut.sslMode = SslMode::Disabled;
  c = std::make_unique<Components>(cut, tds.settings());
  ScopedEnv env;
  env.set("XDG_STATE_HOME", dir.path());
  recordStem = importRecordStem("60418273", cut);

  EXPECT_NE(runImport(), "");
  EXPECT_TRUE(link.dropped());
  EXPECT_EQ(tds.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n16\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "16\n");
  EXPECT_EQ(ImportRecord(recordStem).state(), RecordState::Accepted);

  c = std::make_unique<Components>(web.settings(), tds.settings());
  ASSERT_EQ(importRecordStem("60418273", web.settings()), recordStem) << "the port is not part of the key";
  RecordingShell next;
  changeImport(next, *c, context());

  EXPECT_EQ(tds.query("SELECT count(*) AS n, count(DISTINCT ID) AS d FROM dba.kqzmeny"), "n|d\n16|16\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
  EXPECT_EQ(next.eventText(),
            "Button1 disabled\nButton3 hidden\nButton4 hidden\n"
            "box information: Změny z minulého příjmu dat (16), které databáze jídelny už převzala, příjem změn "
            "označil na webu jako přečtené; podruhé je nezapisuje.\n"
            "box information: Na serveru nejsou změny.\nButton1 enabled\n");
  std::string idents;
  std::vector<std::string> marking = {"START TRANSACTION", "SET @ted=NOW()"};
  for (int ident = 1; ident <= 16; ++ident) {
    idents += (ident > 1 ? "," : "") + std::to_string(ident);
    marking.push_back("UPDATE zmeny SET precteno=@ted WHERE ident=" + std::to_string(ident) + " and ICO='60418273'");
  }
  marking.insert(marking.begin(), "select * from zmeny WHERE ICO='60418273' and ident in (" + idents + ")");
  marking.push_back("commit");
  std::vector<std::string> sent = statementsOfRequests(web.statementsOf(c->ZConnection1.threadId()), Dialect::Web);
  std::erase(sent, std::string(packetLimitQuery));
  EXPECT_EQ(joined({sent.begin() + 1, sent.begin() + 1 + static_cast<long>(marking.size())}, "\n"),
            joined(marking, "\n"))
      << "after SET CHARACTER SET, the web's check of the record and the marking keyed by the school";
  EXPECT_EQ(ImportRecord(recordStem).state(), RecordState::None);
}

// What an import does with the batch an earlier run left on record (that run ended between its record and its
// web stamps, however): the record is checked against the web, and the canteen's rows counted against the counts
// it recorded before the batch was sent decide; equal rows that were there before never count.
TEST_F(ChangeImportTest, BatchLeftOnRecordIsMarkedOnlyWhenTheCanteenTookAllOfIt) {
  const std::string canteenRow1 = "('60418273','101','2026-03-05','3.A','oběd','1','0','2026-03-03 07:10:00','m')";
  const std::string canteenRow2 = "('60418273','102','2026-03-05','3.A','oběd','1','0','2026-03-03 07:11:00','i')";
  const std::vector<RecordedChange> batch = {
      {"1", {"60418273", "101", "2026-03-05", "3.A", cz("oběd"), "1", "0", "2026-03-03 07:10:00", "m"}},
      {"2", {"60418273", "102", "2026-03-05", "3.A", cz("oběd"), "1", "0", "2026-03-03 07:11:00", "i"}}};
  // The other school's two unread changes, as a record could name them.
  const std::vector<RecordedChange> otherSchool = {
      {"90", {"60418273", "901", "2026-03-05", "3.A", cz("oběd"), "1", "0", "2026-03-03 07:00:00", "m"}},
      {"91", {"60418273", "902", "2026-03-05", "3.A", cz("oběd"), "0", "1", "2026-03-03 07:00:00", "m"}}};
  const std::string marked =
      "box information: Změny z minulého příjmu dat (2), které databáze jídelny už "
      "převzala, příjem změn označil na webu jako přečtené; podruhé je nezapisuje.\n";
  const std::string otherChanges =
      "Záznam posledního příjmu dat nelze použít: změny, které uvádí, nejsou na webu nepřečtenými změnami této "
      "školy s uvedenými hodnotami. Je to soubor\n";
  const struct {
    const char* name;
    std::vector<RecordedChange> recorded;
    std::pair<int, int> before;  // the rows equal to change 1 and 2 that the record says the canteen held before
    bool accepted;               // the canteen's acceptance on record
    std::string inCanteen;       // rows of dba.kqzmeny before the import
    std::string error;           // how the import ends (its start)
    std::string box;             // what it says of the batch
    const char* rowsAfter;       // the school's rows of dba.kqzmeny after it
    const char* unreadAfter;     // unread changes of both schools after it
    RecordState stateAfter;
  } cases[] = {
      {"accepted", batch, {0, 0}, true, canteenRow1 + "," + canteenRow2, "", marked, "2", "2", RecordState::None},
      {"sending, all in the canteen",
       batch,
       {0, 0},
       false,
       canteenRow1 + "," + canteenRow2,
       "",
       marked,
       "2",
       "2",
       RecordState::None},
      {"sending, none in the canteen", batch, {0, 0}, false, "", "", "", "2", "2", RecordState::None},
      {"sending, one in the canteen", batch, {0, 0}, false, canteenRow1, kAnswerLost, "", "1", "4", RecordState::None},
      // A mark restored from a backup, or left by an older version: the canteen never got the batch.
      {"accepted, none in the canteen", batch, {0, 0}, true, "", "", "", "2", "2", RecordState::None},
      // Change 1 repeats a row the canteen held before: it counts only when a second one is there.
      {"accepted, only the row held before", batch, {1, 0}, true, canteenRow1, "", "", "3", "2", RecordState::None},
      {"sending, held before and sent",
       batch,
       {1, 0},
       false,
       canteenRow1 + "," + canteenRow1 + "," + canteenRow2,
       "",
       marked,
       "3",
       "2",
       RecordState::None},
      {"another school's idents", otherSchool, {0, 0}, true, "", otherChanges, "", "0", "4", RecordState::Accepted},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    WebDb web2;
    web2.exec(std::string(kSchools) + kChanges + "DELETE FROM zmeny WHERE ident > 2 AND ident < 90;");
    TdsServer canteen(k.inCanteen.empty() ? ""
                                          : "INSERT INTO dba.kqzmeny (ICO, ID, DATUM, SKUPINA, JIDLO, OBJ_P, OBJ_N, "
                                            "DATCAS, TYP) VALUES " +
                                                k.inCanteen);
    const std::string stem = dir.file(std::string("record-") + std::to_string(&k - cases));
    const ImportRecord record(stem);
    std::vector<RecordedChange> recorded = k.recorded;
    recorded[0].before = k.before.first;
    recorded[1].before = k.before.second;
    record.recordSending(recorded);
    if (k.accepted) record.recordAccepted();
    RecordingShell shell2;
    Components c2(web2.settings(), canteen.settings());
    const std::string error = importError(shell2, c2, {"60418273", "", "", stem});

    EXPECT_EQ(error.substr(0, k.error.size()), k.error);
    EXPECT_EQ(error.empty(), k.error.empty()) << error;
    const std::string events = shell2.eventText();
    if (k.box.empty())
      EXPECT_EQ(events.find("Změny z minulého"), std::string::npos) << events;
    else
      EXPECT_NE(events.find(k.box), std::string::npos) << events;
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny WHERE ICO='60418273'"),
              std::string("n\n") + k.rowsAfter + "\n");
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE precteno IS NULL"), std::string(k.unreadAfter) + "\n");
    EXPECT_EQ(record.state(), k.stateAfter);
  }
}

// A record the import cannot read or check stops it before anything is written or marked, with a message that
// names the file and what deleting it means; once it is deleted, the next import sends every change once.
TEST_F(ChangeImportTest, UnreadableRecordStopsTheImportNamingTheFile) {
  const std::string line = "1\t60418273\t101\t2026-03-05\t3.A\toběd\t1\t0\t2026-03-03 07:10:00\tm";
  const struct {
    const char* name;
    std::string text;  // the batch file's text, "" for a folder in its place
    std::string fault;
  } cases[] = {
      {"a folder", "", "na jeho místě není soubor (je tam například složka)"},
      {"garbage",
       "\x7f"
       "ELF\x02\x01\n\n",
       "jeho obsah je poškozený"},
      {"an older version", "lunvera-import-batch 1\n" + line + "\nend\n",
       "pochází ze starší verze programu, která nezaznamenávala počty řádků v pohledu dba.kqzmeny, a nelze ho proto "
       "ověřit"},
      {"a change time the server cannot convert",
       "lunvera-import-batch 2\n" + std::regex_replace(line, std::regex("07:10:00"), "25:99:00") + "\t0\nend\n",
       "jeho obsah je poškozený"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    WebDb web2;
    web2.exec(std::string(kSchools) + kChanges);
    TdsServer canteen;
    const std::string stem = dir.file(std::string("unreadable-") + std::to_string(&k - cases));
    if (k.text.empty())
      std::filesystem::create_directory(stem + ".zmeny");
    else
      std::ofstream(stem + ".zmeny", std::ios::binary) << cz(k.text);
    RecordingShell shell2;
    Components c2(web2.settings(), canteen.settings());
    const std::string error = importError(shell2, c2, {"60418273", "", "", stem});

    EXPECT_EQ(error,
              "Záznam posledního příjmu dat nelze použít: " + k.fault + ". Je to soubor\n" + pathText(stem + ".zmeny") +
                  "\nPříjem změn proto nic nezapsal ani neoznačil. Smažte tento soubor a spusťte příjem změn znovu: "
                  "zapíše pak do databáze jídelny všechny změny, které jsou na webu nepřečtené. Pokud "
                  "databáze jídelny některé z nich už převzala (pohled dba.kqzmeny, změny z protokolu "
                  "izmeny.txt), zapsal by je podruhé; zkontrolujte to proto v programu jídelny předem.");
    EXPECT_TRUE(canteen.batches().empty()) << "the canteen was not even asked";
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE precteno IS NULL"), "18\n");

    std::filesystem::remove(stem + ".zmeny");
    Components c3(web2.settings(), canteen.settings());
    changeImport(shell2, c3, {"60418273", "", "", stem});
    EXPECT_EQ(canteen.query("SELECT count(*) AS n, count(DISTINCT ID) AS d FROM dba.kqzmeny"), "n|d\n16|16\n");
  }
}

// A record the program cannot remove stops the run naming the file: it is never taken up and settled again, and
// nothing is sent twice.
TEST_F(ChangeImportTest, RecordThatCannotBeRemovedStopsTheRunNamingTheFile) {
  web.exec(kOneChange);
  tds.exec(
      "INSERT INTO dba.kqzmeny (ICO, ID, DATUM, SKUPINA, JIDLO, OBJ_P, OBJ_N, DATCAS, TYP) VALUES "
      "('60418273','101','2026-03-05','3.A','oběd','1','0','2026-03-03 07:10:00','m')");
  tds.clearLog();
  const std::string folder = dir.file("state");
  std::filesystem::create_directory(folder);
  recordStem = folder + "/record";
  ImportRecord(recordStem)
      .recordSending(
          {{"1", {"60418273", "101", "2026-03-05", "3.A", cz("oběd"), "1", "0", "2026-03-03 07:10:00", "m"}}});
  // Root removes files from read-only folders; the import runs as an ordinary user who owns the record.
  const bool root = geteuid() == 0;
  if (root) {
    // The process keeps root's group: the work folder opens to the group too.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((recordStem + ".zmeny").c_str(), 65534, 65534), 0);
  }
  // A read-only folder keeps its files on POSIX systems, a read-only file on Windows.
  std::filesystem::permissions(recordStem + ".zmeny", std::filesystem::perms::owner_read);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string errors[2];
  if (root) ASSERT_EQ(seteuid(65534), 0);
  for (std::string& error : errors) {
    c = std::make_unique<Components>(web.settings(), tds.settings());
    error = runImport();
  }
  if (root) ASSERT_EQ(seteuid(0), 0);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  std::filesystem::permissions(recordStem + ".zmeny", std::filesystem::perms::owner_all);

  // The system's reason (its words differ between the systems) stands in the parentheses.
  const std::string start = "Záznam posledního příjmu dat nelze smazat (";
  const std::string end = "). Je to soubor\n" + pathText(recordStem + ".zmeny") +
                          "\nPříjem změn se zastavil, aby záznam příště nevyhodnotil znovu. Povolte programu zápis do "
                          "tohoto souboru a do jeho složky (nebo soubor smažte) a spusťte příjem změn znovu.";
  EXPECT_EQ(errors[0].substr(0, start.size()), start) << errors[0];
  EXPECT_TRUE(errors[0].size() > start.size() + end.size() && errors[0].ends_with(end)) << errors[0];
#ifndef _WIN32
  EXPECT_EQ(errors[0], start + "Permission denied" + end);
#endif
  EXPECT_EQ(errors[1], errors[0]) << "the second run finds the change read and stops at the record again";
  EXPECT_TRUE(canteenInserts().empty());
  EXPECT_EQ(tds.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n1\n");
  EXPECT_EQ(web.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
}

// The web holds a change identical in all nine values to a row dba.kqzmeny held before (a sign-off submitted twice),
// and the canteen's answer to the INSERT is lost: only the count against the one taken before tells whether the
// canteen took it. Taken: marked read; not taken: the operator is told the changes stay unread, and the next import
// sends it.
TEST_F(ChangeImportTest, LostAnswerWithAnIdenticalRowInTheCanteenIsDecidedByTheCount) {
  const struct {
    const char* name;
    ReplyDropper::Cut cut;
    const char* rowsAfterFirst;
    const char* unreadAfterFirst;
  } cases[] = {{"the INSERT arrived", ReplyDropper::Cut::Answer, "2", "0"},
               {"the INSERT was lost on the way", ReplyDropper::Cut::Request, "1", "1"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    WebDb web2;
    web2.exec(std::string(kSchools) + kOneChange);
    TdsServer canteen(
        "INSERT INTO dba.kqzmeny (ICO, ID, DATUM, SKUPINA, JIDLO, OBJ_P, OBJ_N, DATCAS, TYP) VALUES "
        "('60418273','101','2026-03-05','3.A','oběd','1','0','2026-03-03 07:10:00','m')");
    ReplyDropper link(canteen.port(), utf16le("INSERT INTO dba.kqzmeny"), k.cut);
    CanteenSettings through = canteen.settings();
    through.port = link.port();
    const std::string stem = dir.file(std::string("lost-") + std::to_string(&k - cases));
    RecordingShell shell2;
    Components c2(web2.settings(), through);
    const std::string error = importError(shell2, c2, {"60418273", "", "", stem});

    EXPECT_TRUE(link.dropped());
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), std::string("n\n") + k.rowsAfterFirst + "\n");
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"),
              std::string(k.unreadAfterFirst) + "\n");
    if (k.cut == ReplyDropper::Cut::Answer) {
      EXPECT_EQ(error, "");
      EXPECT_NE(shell2.eventText().find("příjem změn ověřil, že v pohledu dba.kqzmeny jsou všechny změny (1)"),
                std::string::npos);
    } else {
      EXPECT_NE(error.find("příjem změn ověřil, že změny v pohledu dba.kqzmeny nejsou: databáze jídelny je "
                           "nepřevzala, na webu zůstávají nepřečtené a příští příjem změn je zapíše."),
                std::string::npos)
          << error;
    }
    EXPECT_EQ(ImportRecord(stem).state(), RecordState::None);

    Components c3(web2.settings(), canteen.settings());
    changeImport(shell2, c3, {"60418273", "", "", stem});
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n2\n") << "the change once, beside the old";
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
  }
}

// A web change whose meal is one character longer than the canteen's column (10), under either login language
// and either ANSI_WARNINGS setting of the canteen session (one cuts the text, the other refuses it).
TEST_F(ChangeImportTest, ChangeTooLongForTheCanteenStopsTheImportBeforeAnyWrite) {
  const TdsSession sessions[] = {{"us_english", false}, {"czech", false}, {"us_english", true}, {"czech", true}};
  for (const TdsSession& session : sessions) {
    SCOPED_TRACE(session.language + (session.ansiWarnings ? ", ANSI_WARNINGS ON" : ", ANSI_WARNINGS OFF"));
    WebDb web2;
    web2.exec(std::string(kSchools) + kChanges + "UPDATE zmeny SET JIDLO = 'svíčková 12' WHERE ident IN (4, 9);");
    TdsServer canteen("", "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", session);
    ScopedWorkDir work;
    RecordingShell shell2;
    Components c2(web2.settings(), canteen.settings());
    const std::string error = importError(shell2, c2);

    const std::string expected =
        "Změny z internetu nelze zapsat do databáze jídelny: tyto texty jsou delší, než pojmou sloupce pohledu "
        "dba.kqzmeny:\n"
        "změna 4 (den 5.3.2026, skupina 3.A, jídlo svíčková 12): sloupec JIDLO pojme 10 znaků, hodnota jich má 11\n"
        "změna 9 (den 5.3.2026, skupina 3.a, jídlo svíčková 12): sloupec JIDLO pojme 10 znaků, hodnota jich má 11\n"
        "Nic nebylo zapsáno a všechny změny zůstávají na webu nepřečtené. Texty změn opraví poskytovatel webové "
        "služby, šířku sloupců dodavatel programu jídelny; potom spusťte příjem změn znovu.";
    EXPECT_EQ(error, expected);
    // No protocol of changes that were not written: neither in place nor beside it.
    EXPECT_FALSE(std::filesystem::exists(kChangeProtocolFile));
    EXPECT_FALSE(std::filesystem::exists(kPendingChangeProtocolFile));
    for (const std::string& batch : canteen.batches())
      EXPECT_EQ(batch.find("INSERT"), std::string::npos) << "nothing was written to the canteen: " << batch;
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n0\n");
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "16\n");
    EXPECT_EQ(web2.query("SELECT precteno FROM skola WHERE ICO = '60418273'"), "2026-03-01 10:00:00\n");

    // Once the web rows are mended, the next import takes every change.
    web2.exec("UPDATE zmeny SET JIDLO = 'svíčková' WHERE ident IN (4, 9)");
    EXPECT_EQ(importError(shell2, c2), "");
    EXPECT_EQ(canteen.query("SELECT count(*) AS n, max(JIDLO) AS j, min(DATUM) AS d FROM dba.kqzmeny WHERE ID = '104'"),
              "n|j|d\n1|svíčková|2026-03-05 00:00:00.000\n");
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n16\n");
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "0\n");
  }
}

// An import stopped by a text too long for the canteen: the upload's refusal, which sends the operator to the
// import, names the change that blocks it and who can mend it, until an import passes.
TEST_F(ChangeImportTest, UploadRefusalNamesTheChangeThatBlocksTheImport) {
  web.exec(std::string(kChanges) + "UPDATE zmeny SET JIDLO = 'svíčková 12' WHERE ident = 4;");
  recordStem = dir.file("record");
  EXPECT_NE(runImport(), "");

  RecordingShell upload;
  EXPECT_EQ(uploadRun(upload, *c, context()), UploadResult::Refused);
  EXPECT_EQ(upload.eventText(),
            "Button1 disabled\nButton2 disabled\nButton3 hidden\nButton4 hidden\n"
            "box error: Na serveru jsou změny, proveďte příjem dat. Nejdřív stiskněte „načíst změny z internetu“ (na "
            "příkazové řádce lunvera import), potom data odešlete znovu.\n"
            "Poslední příjem dat ale zastavily změny na webu s textem, který databáze jídelny nepojme:\n"
            "změna 4 (den 5.3.2026, skupina 3.A, jídlo svíčková 12): sloupec JIDLO pojme 10 znaků, hodnota jich má 11\n"
            "Dokud je poskytovatel webové služby neopraví (nebo dodavatel programu jídelny nerozšíří sloupce), "
            "příjem dat ani odeslání neproběhne.\n"
            "Button1 enabled\nButton2 enabled\n");

  web.exec("UPDATE zmeny SET JIDLO = 'svíčková' WHERE ident = 4");
  EXPECT_EQ(runImport(), "");
  EXPECT_EQ(ImportRecord(recordStem).blocked(), "");
  RecordingShell again;
  EXPECT_EQ(uploadRun(again, *c, context()), UploadResult::Sent);
}

// The canteen's view as a table of Unicode columns (nvarchar, nchar) of the usual widths.
const char* const kUnicodeView =
    "DROP TABLE dba.kqzmeny\nGO\n"
    "CREATE TABLE dba.kqzmeny (ICO nvarchar(8) NULL, ID nvarchar(10) NULL, DATUM datetime NULL, SKUPINA "
    "nvarchar(10) NULL, JIDLO nvarchar(10) NULL, OBJ_P nvarchar(1) NULL, OBJ_N nvarchar(1) NULL, DATCAS datetime "
    "NULL, TYP nchar(1) NULL)\nGO\n";

// A canteen view with Unicode columns (nvarchar, nchar): their widths count characters, not the two bytes each
// takes on the wire, so 10 characters fit nvarchar(10) and 11 stop the import naming the change.
TEST_F(ChangeImportTest, UnicodeViewColumnsAreMeasuredInCharacters) {
  for (const bool ansiWarnings : {false, true}) {
    SCOPED_TRACE(ansiWarnings ? "ANSI_WARNINGS ON" : "ANSI_WARNINGS OFF");
    WebDb web2;
    web2.exec(std::string(kSchools) + kChanges + "UPDATE zmeny SET JIDLO = 'svíčková 12' WHERE ident = 4;");
    TdsSession session;
    session.ansiWarnings = ansiWarnings;
    TdsServer canteen(kUnicodeView, "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", session);
    ScopedWorkDir work;
    RecordingShell shell2;
    Components c2(web2.settings(), canteen.settings());
    const std::string error = importError(shell2, c2);
    EXPECT_NE(error.find("změna 4 (den 5.3.2026, skupina 3.A, jídlo svíčková 12): sloupec JIDLO pojme 10 znaků, "
                         "hodnota jich má 11\n"),
              std::string::npos)
        << error;
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n0\n");

    web2.exec("UPDATE zmeny SET JIDLO = 'svíčková 1' WHERE ident = 4");
    EXPECT_EQ(importError(shell2, c2), "");
    EXPECT_EQ(canteen.query("SELECT count(*) AS n, max(ID) AS id FROM dba.kqzmeny WHERE JIDLO = 'svíčková 1'"),
              "n|id\n1|104\n");
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n16\n");
  }
}

// A web text with a character Windows-1250 lacks (the web keeps utf8mb4) would reach the canteen as "?": the import
// stops before any write, naming the change, the column and the character, whatever the canteen's columns and
// session; a real "?" and Czech letters pass.
TEST_F(ChangeImportTest, CharacterOutsideWindows1250StopsTheImportNamingIt) {
  const struct {
    const char* view;
    bool ansiWarnings;
  } cases[] = {{"", false}, {"", true}, {kUnicodeView, false}, {kUnicodeView, true}};
  for (const auto& [view, ansiWarnings] : cases) {
    SCOPED_TRACE(std::string(view[0] != 0 ? "nvarchar" : "varchar") +
                 (ansiWarnings ? ", ANSI_WARNINGS ON" : ", ANSI_WARNINGS OFF"));
    WebDb web2;
    web2.exec(std::string(kSchools) + kChanges +
              "UPDATE zmeny SET JIDLO = 'oběd \U0001F600' WHERE ident = 4;"
              "UPDATE zmeny SET SKUPINA = '3.\u0436' WHERE ident = 9;"
              "UPDATE zmeny SET JIDLO = 'oběd?', SKUPINA = 'Ťř' WHERE ident = 5;");
    TdsSession session;
    session.ansiWarnings = ansiWarnings;
    TdsServer canteen(view, "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", session);
    ScopedWorkDir work;
    RecordingShell shell2;
    Components c2(web2.settings(), canteen.settings());
    const std::string error = importError(shell2, c2);

    const std::string expected =
        "Změny z internetu nelze zapsat do databáze jídelny: tyto texty obsahují znak, který v kódování "
        "Windows-1250, v němž program zapisuje do databáze jídelny, není; databáze by místo něj dostala „?“:\n"
        "změna 4 (den 5.3.2026, skupina 3.A, jídlo oběd ?): sloupec JIDLO, 6. znak (U+1F600)\n"
        "změna 9 (den 5.3.2026, skupina 3.?, jídlo svačina): sloupec SKUPINA, 3. znak (U+0436)\n"
        "Nic nebylo zapsáno a všechny změny zůstávají na webu nepřečtené. Texty změn opraví poskytovatel webové "
        "služby; potom spusťte příjem změn znovu.";
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(std::filesystem::exists(kChangeProtocolFile));
    EXPECT_FALSE(std::filesystem::exists(kPendingChangeProtocolFile));
    for (const std::string& batch : canteen.batches())
      EXPECT_EQ(batch.find("INSERT"), std::string::npos) << "nothing was written to the canteen: " << batch;
    EXPECT_EQ(web2.query("SELECT count(*) FROM zmeny WHERE ICO = '60418273' AND precteno IS NULL"), "16\n");
    EXPECT_EQ(web2.query("SELECT precteno FROM skola WHERE ICO = '60418273'"), "2026-03-01 10:00:00\n");

    web2.exec("UPDATE zmeny SET JIDLO = 'oběd' WHERE ident = 4; UPDATE zmeny SET SKUPINA = '3.a' WHERE ident = 9;");
    EXPECT_EQ(importError(shell2, c2), "");
    EXPECT_EQ(canteen.query("SELECT JIDLO, SKUPINA FROM dba.kqzmeny WHERE ID = '105'"), "JIDLO|SKUPINA\noběd?|Ťř\n");
    EXPECT_EQ(canteen.query("SELECT count(*) AS n FROM dba.kqzmeny"), "n\n16\n");
  }
}

}  // namespace
