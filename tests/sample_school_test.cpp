// The sample school generator: its files load into both test databases and hold the cases the transfers need.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/date_time.h"
#include "base/error.h"
#include "db/components.h"
#include "import/change_import.h"
#include "shell/run_context.h"
#include "support/files.h"
#include "support/recording_shell.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"
#include "upload/upload_run.h"

namespace {

struct SampleFiles {
  std::string web, canteen;
};

// Runs sample-school for 21 December 2015 (a Monday) and returns the two files it wrote.
SampleFiles generate(const std::string& size) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const std::string command = std::string(SAMPLE_SCHOOL) + " --size " + size + " --today 2015-12-21 --web " + base +
                              "/web.sql --canteen " + base + "/canteen.sql";
  EXPECT_EQ(0, std::system(command.c_str())) << command;
  return {readFile(base + "/web.sql"), readFile(base + "/canteen.sql")};
}

// Rows of every INSERT into table, statement by statement: "1000,1000,500".
std::string rowsPerInsert(const std::string& file, const std::string& table) {
  std::istringstream lines(file);
  std::string line, counts;
  int rows = -1;
  auto flush = [&] {
    if (rows >= 0) counts += (counts.empty() ? "" : ",") + std::to_string(rows);
    rows = -1;
  };
  while (std::getline(lines, line)) {
    if (line.rfind("INSERT INTO ", 0) == 0) {
      flush();
      if (line.find("INSERT INTO " + table + " ") == 0) rows = 0;
    } else if (rows >= 0 && line.rfind("(", 0) == 0) {
      ++rows;
    } else if (line == "GO" || line.rfind("DELETE", 0) == 0) {
      flush();
    }
  }
  flush();
  return counts;
}

}  // namespace

TEST(SampleSchool, sameArgumentsGiveSameFilesAndLargeInsertsComeInBatches) {
  const SampleFiles first = generate("small"), second = generate("small");
  EXPECT_EQ(first.web, second.web);
  EXPECT_EQ(first.canteen, second.canteen);

  const SampleFiles scaled = generate("0.05");  // 2,500 payments and 1,000 unread changes plus their neighbours
  EXPECT_EQ("1000,1000,500", rowsPerInsert(scaled.canteen, "dba.kquhrady"));
  EXPECT_EQ("1000,150", rowsPerInsert(scaled.web, "zmeny"));
}

TEST(SampleSchool, webFileHoldsUnreadChangesAndAnotherSchool) {
  const SampleFiles files = generate("small");
  WebDb db;
  db.exec(files.web);
  db.exec(files.web);  // loading again replaces the sample schools' rows

  EXPECT_EQ("12345678|4|4\n60418273|30|25\n",
            db.query("SELECT ICO, COUNT(*), SUM(precteno IS NULL) FROM zmeny GROUP BY ICO ORDER BY ICO"));
  // Diners changed things after the last import, so an upload is refused until the changes are imported.
  EXPECT_EQ("1\n", db.query("SELECT poslzmena > precteno FROM skola WHERE ICO='60418273'"));
  EXPECT_EQ("1000|O'Neil Patrick\n1001|Malý\\Velký Jan\n",
            db.query("SELECT ID, JMENO FROM zaci WHERE ICO='60418273' AND ID IN (1000,1001) ORDER BY ID"));
  EXPECT_EQ("1000\n1012\n1016\n", db.query("SELECT a.ID FROM zaci a JOIN zaci b ON a.ID=b.ID"
                                           " WHERE a.ICO='60418273' AND b.ICO='12345678' ORDER BY a.ID"));
}

TEST(SampleSchool, canteenFileHoldsDueRowsAndTheServingsWindow) {
  const SampleFiles files = generate("small");
  TdsServer canteen(files.canteen);
  const struct {
    const char* what;
    const char* sql;
    const char* rows;
  } cases[] = {
      {"new diners", "select count(*) as n from dba.kqzaci WHERE PRECTENO IS NULL", "n\n12\n"},
      {"changed diners", "select count(*) as n from dba.kqzaci WHERE PRECTENO<DATCAS", "n\n4\n"},
      {"new menus", "select count(*) as n from dba.kqjidelnicek WHERE PRECTENO=null", "n\n8\n"},
      {"changed menus", "select count(*) as n from dba.kqjidelnicek WHERE PRECTENO<DATCAS", "n\n4\n"},
      {"servings in the window", "select count(*) as n from dba.kqprehled where datum > '2015-11-30'", "n\n59\n"},
      {"serving on the bound", "select count(*) as n from dba.kqprehled where datum = '2015-11-30'", "n\n1\n"},
      {"payment with an apostrophe", "select castka, DAT_UHRADY, uhrazeno from dba.kquhrady where ID='O''1000'",
       "castka|DAT_UHRADY|uhrazeno\n30.00|2015-12-01 00:00:00.000|30.00\n"},
      {"name with a backslash", "select jmeno from dba.kqzaci where ident=2", "jmeno\nMalý\\Velký Jan\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rows, canteen.query(c.sql)) << c.what;
}

// Imports and uploads the sample school against a canteen whose sessions start as `session` says, on 21 December
// 2015, and renders every date the transfers wrote or chose by: the canteen's new changes, the menus left unsent,
// and the web tables the upload fills from the rows its canteen queries selected.
std::string transferredUnder(const TdsSession& session) {
  const SampleFiles files = generate("small");
  WebDb web;
  web.exec(files.web);
  TdsServer canteen(files.canteen, "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", session);
  ScopedWorkDir dir;
  setClockForTesting(encodeDateTime({2015, 12, 21, 10, 0, 0}));
  RecordingShell shell;
  Components c(web.settings(), canteen.settings());
  std::string errors;
  const std::function<void()> transfers[] = {[&] { changeImport(shell, c, {.ico = "60418273"}); },
                                             [&] { uploadRun(shell, c); }};
  for (const auto& transfer : transfers) {
    try {
      transfer();
    } catch (const AppError& e) {
      errors += e.message() + "\n";
    }
  }
  setClockForTesting(-1);
  return errors + "kqzmeny\n" +
         canteen.query(
             "select ID, DATUM, SKUPINA, JIDLO, OBJ_P, OBJ_N, DATCAS, TYP from dba.kqzmeny order by ID, DATCAS") +
         "unsent menus\n" + canteen.query("select count(*) as n from dba.kqjidelnicek WHERE PRECTENO IS NULL") +
         "zaci\n" + web.query("SELECT ID, JMENO FROM zaci WHERE ICO='60418273' ORDER BY ID") + "prehled\n" +
         web.query("SELECT ID, JIDLO, DATUM, dentx FROM prehled WHERE ICO='60418273' ORDER BY ID, DATUM, JIDLO") +
         "objed\n" +
         web.query(
             "SELECT ID, JIDLO, DATUM, DATUM_UZ, DATUM_UZ2 FROM objed WHERE ICO='60418273' ORDER BY ID, DATUM, "
             "JIDLO") +
         "uhrady\n" +
         web.query("SELECT ID, MESIC, ROK, DAT_UHRADY FROM uhrady WHERE ICO='60418273' ORDER BY ID, ROK, MESIC") +
         "jidelnicek\n" +
         web.query("SELECT DATUM, JIDLO, TEXT_A FROM jidelnicek WHERE ICO='60418273' ORDER BY DATUM, JIDLO");
}

TEST(SampleSchool, transfersUnderACzechCanteenLoginEqualThoseUnderUsEnglish) {
  const std::string english = transferredUnder({"us_english"});
  ASSERT_EQ(english.rfind("kqzmeny\nID|", 0), 0u) << "both transfers ran to their end: " << english;
  EXPECT_NE(english.find("unsent menus\nn\n0\n"), std::string::npos) << english;
  EXPECT_EQ(transferredUnder({"czech"}), english);
}

// A server whose "user options" turn ANSI_NULLS (32) and ANSI_WARNINGS (8) on: the upload's "PRECTENO=null"
// still finds every new menu, as on a server with the default options.
TEST(SampleSchool, transfersUnderAnsiUserOptionsEqualThoseUnderTheDefaults) {
  const std::string defaults = transferredUnder({"us_english"});
  ASSERT_EQ(defaults.rfind("kqzmeny\nID|", 0), 0u) << "both transfers ran to their end: " << defaults;
  EXPECT_EQ(transferredUnder({"us_english", false, 32}), defaults);
  EXPECT_EQ(transferredUnder({"czech", false, 8 + 32}), defaults);
}
