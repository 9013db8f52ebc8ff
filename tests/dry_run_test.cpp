// The dry-run filter: what goes to the server in place of each statement, and that every statement is recorded.
#include "db/dry_run.h"

#include <gtest/gtest.h>

namespace {

struct Recorded : StatementRecorder {
  void record(Dialect dialect, const std::string& statement) override {
    text += (dialect == Dialect::Web ? "web: " : "canteen: ") + statement + "\n";
  }
  std::string text;
};

}  // namespace

TEST(DryRun, SendsReadsAndSessionTablesOnlyAndRecordsEverything) {
  const struct {
    Dialect dialect;
    const char* statement;
    const char* sent;  // nullptr: held back
  } cases[] = {
      {Dialect::Web, "select count(*) as pocet from zmeny WHERE precteno is null;",
       "select count(*) as pocet from zmeny WHERE precteno is null;"},
      {Dialect::Web, "SET @ted=NOW()", "SET @ted=NOW()"},
      {Dialect::Web, "SHOW VARIABLES", "SHOW VARIABLES"},
      {Dialect::Web, "DROP table IF EXISTS tmp60418273", "DROP TEMPORARY TABLE IF EXISTS tmp60418273"},
      {Dialect::Web, "CREATE table tmp60418273\r\nselect * from zmeny",
       "CREATE TEMPORARY TABLE tmp60418273\r\nselect * from zmeny"},
      {Dialect::Web, "INSERT into tmp60418273\r\nselect * from zmeny",
       "INSERT into tmp60418273\r\nselect * from zmeny"},
      {Dialect::Web, "UPDATE tmp60418273 SET precteno=@ted", "UPDATE tmp60418273 SET precteno=@ted"},
      {Dialect::Web, "INSERT into zaci (ICO,ID) values ('60418273',1)", nullptr},
      {Dialect::Web, "UPDATE skola SET precteno=@ted WHERE ICO='60418273'", nullptr},
      {Dialect::Web, "DELETE from zaci WHERE ICO='60418273' and id=1", nullptr},
      {Dialect::Web, "DROP table skola", nullptr},
      {Dialect::Web, "CALL `jidelnicek_dopln`('60418273')", nullptr},
      {Dialect::Web, "START TRANSACTION", nullptr},
      {Dialect::Web, "commit", nullptr},
      {Dialect::Web, "SET GLOBAL max_allowed_packet=1024", nullptr},
      {Dialect::Web, "SET CHARACTER SET latin1", nullptr},
      {Dialect::Canteen, "select * from dba.kqzaci WHERE PRECTENO IS NULL",
       "select * from dba.kqzaci WHERE PRECTENO IS NULL"},
      {Dialect::Canteen, "UPDATE dba.kqzaci SET PRECTENO=GETDATE() WHERE ident=1;", nullptr},
      {Dialect::Canteen, "INSERT INTO dba.kqzmeny\r\n ([ICO]) VALUES ('60418273')", nullptr},
      // Only the web builds session tables; the canteen has none to stand in.
      {Dialect::Canteen, "CREATE table x (a int)", nullptr},
  };
  for (const auto& c : cases) {
    Recorded recorded;
    DryRun dryRun(c.dialect, recorded);
    // The summary table of this session exists before the INSERT into it.
    if (c.dialect == Dialect::Web) dryRun.filter("CREATE table tmp60418273 select 1");
    recorded.text.clear();
    const std::optional<std::string> sent = dryRun.filter(c.statement);
    EXPECT_EQ(c.sent != nullptr, sent.has_value()) << c.statement;
    if (c.sent != nullptr && sent) EXPECT_EQ(c.sent, *sent);
    EXPECT_EQ(std::string(c.dialect == Dialect::Web ? "web: " : "canteen: ") + c.statement + "\n", recorded.text);
  }
}

TEST(DryRun, InsertIntoARealTableIsHeldBackEvenWhenNamedLikeASessionTable) {
  Recorded recorded;
  DryRun dryRun(Dialect::Web, recorded);
  // Without the session's CREATE, tmp<ICO> is the real table of an earlier import.
  EXPECT_FALSE(dryRun.filter("INSERT into tmp60418273 select * from zmeny").has_value());
}

TEST(DryRun, AStandInTableTakesTheRunsChangesOfItsRows) {
  Recorded recorded;
  DryRun dryRun(Dialect::Web, recorded);
  const std::string mark = "UPDATE skola SET precteno=@ted WHERE ICO='60418273'";
  EXPECT_FALSE(dryRun.filter(mark).has_value());
  dryRun.addSessionTable("skola");
  EXPECT_EQ(mark, dryRun.filter(mark).value_or("held back"));
  // Other tables' changes stay held back; both statements were recorded.
  EXPECT_FALSE(dryRun.filter("UPDATE zmeny SET precteno=@ted WHERE ident=1").has_value());
  EXPECT_EQ("web: " + mark + "\nweb: " + mark + "\nweb: UPDATE zmeny SET precteno=@ted WHERE ident=1\n", recorded.text);
}
