// The web schema (testenv/web_schema.sql) on the throwaway MariaDB server, driven by the statements the program
// sends, over a connection like the program's: the web user over TCP, SET CHARACTER SET cp1250.
#include <gtest/gtest.h>
#include <mysql.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "support/web_server.h"

namespace {

// The web user's connection, speaking Windows-1250 like the program's.
class WebUserConnection {
 public:
  explicit WebUserConnection(WebDb& db) {
    mysql_ = mysql_init(nullptr);
    if (!mysql_real_connect(mysql_, db.host().c_str(), db.user().c_str(), db.password().c_str(), db.database().c_str(),
                            db.port(), nullptr, 0))
      throw std::runtime_error(mysql_error(mysql_));
    exec("SET CHARACTER SET cp1250");
  }
  ~WebUserConnection() { close(); }

  void close() {
    if (mysql_) mysql_close(mysql_);
    mysql_ = nullptr;
  }

  unsigned long threadId() { return mysql_thread_id(mysql_); }

  /// Runs one statement given in UTF-8, sent as Windows-1250; returns the server's error text or "".
  std::string tryExec(const std::string& utf8) {
    const std::string sql = cz(utf8);
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) return mysql_error(mysql_);
    mysql_free_result(mysql_store_result(mysql_));
    return "";
  }

  void exec(const std::string& utf8) {
    const std::string error = tryExec(utf8);
    if (!error.empty()) throw std::runtime_error(error + " in: " + utf8);
  }

  /// Rows of one query as Windows-1250 bytes turned back into UTF-8, rendered like WebDb::query.
  std::string query(const std::string& utf8) {
    const std::string sql = cz(utf8);
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(mysql_));
    MYSQL_RES* result = mysql_store_result(mysql_);
    std::string rendered;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      for (unsigned i = 0; i < mysql_num_fields(result); ++i) {
        rendered += i ? "|" : "";
        rendered += row[i] ? utf8FromCp1250(std::string_view(row[i], lengths[i])) : "NULL";
      }
      rendered += '\n';
    }
    mysql_free_result(result);
    return rendered;
  }

 private:
  MYSQL* mysql_ = nullptr;
};

const char* const ico = "'60418273'";

}  // namespace

// The change protocol's grouped "select *" with count(*), and the summary table built from it inside a transaction.
TEST(WebSchema, groupedChangesBuildTheSummaryTable) {
  WebDb db;
  db.exec(
      "INSERT INTO zmeny (ICO,ID,JIDLO,SKUPINA,dentx,OBJ_P,OBJ_N,DATUM,DATCAS,TYP,precteno) VALUES"
      " ('60418273','1','oběd','A','07.12.15 pondělí','1','0','2015-12-07','2015-12-01 10:00:00',NULL,NULL),"
      " ('60418273','2','oběd','A','07.12.15 pondělí','1','0','2015-12-07','2015-12-01 10:01:00',NULL,NULL),"
      " ('60418273','3','oběd','B','07.12.15 pondělí','1','0','2015-12-07','2015-12-01 10:02:00','m',NULL),"
      " ('60418273','4','oběd','A','07.12.15 pondělí','0','2','2015-12-07','2015-12-01 10:03:00',NULL,NULL),"
      " ('60418273','5','oběd','A','07.12.15 pondělí','0','2','2015-12-07','2015-12-01 10:04:00',NULL,NULL),"
      " ('60418273','6','oběd','A','07.12.15 pondělí','0','1','2015-12-07','2015-12-01 10:05:00',NULL,NULL),"
      " ('60418273','7','oběd','A','07.12.15 pondělí','1','0','2015-12-07','2015-12-01 09:00:00',NULL,'2015-12-01 "
      "09:30:00'),"
      " ('11111111','8','oběd','A','07.12.15 pondělí','1','0','2015-12-07','2015-12-01 10:00:00',NULL,NULL)");
  WebUserConnection web(db);
  const std::string signOffs1 =
      std::string("select *,count(*) as kolik from zmeny WHERE precteno is null and ICO=") + ico;
  const std::string signOffs2 = " and OBJ_N=\"0\" group by datum,jidlo,skupina order by datum,jidlo,skupina;";
  const std::string signOns2 =
      " and OBJ_P=\"0\" group by datum,jidlo,skupina,obj_n order by datum,jidlo,skupina,obj_n;";

  const std::string signOffRows = web.query(signOffs1 + "\r\n" + signOffs2);
  EXPECT_EQ(2u, std::count(signOffRows.begin(), signOffRows.end(), '\n')) << signOffRows;

  for (const std::string& statement :
       {std::string("START TRANSACTION;"), std::string("DROP table IF EXISTS tmp60418273;"),
        "CREATE table tmp60418273\r\n" + signOffs1 + "\r\n" + signOffs2,
        "INSERT into tmp60418273\r\n" + signOffs1 + "\r\n" + signOns2, std::string("commit;")})
    web.exec(statement);

  EXPECT_EQ(
      "2015-12-07|oběd|A|0|1|1\n"
      "2015-12-07|oběd|A|0|2|2\n"
      "2015-12-07|oběd|A|1|0|2\n"
      "2015-12-07|oběd|B|1|0|1\n",
      web.query("select datum,jidlo,skupina,obj_p,obj_n,kolik from tmp60418273"
                " order by datum, jidlo, skupina, obj_p, obj_n;"));
  EXPECT_EQ("ident|ICO|ID|JIDLO|SKUPINA|dentx|OBJ_P|OBJ_N|DATUM|DATCAS|TYP|precteno|kolik\n",
            db.query("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION SEPARATOR '|')"
                     " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='tmp60418273'"));
}

// Day texts: DATE_FORMAT "%d.%m.%y" and "%w" (0 for Sunday), double-quoted literals, Czech names sent in cp1250.
TEST(WebSchema, dayTextsFollowTheWeekday) {
  WebDb db;
  WebUserConnection web(db);
  web.exec("START TRANSACTION;");
  web.exec(std::string("delete from prehled WHERE ICO=") + ico + ";");
  web.exec(
      "INSERT into prehled (ICO,ID,JIDLO,DATUM,JINE,STAV) VALUES \r\n"
      "('60418273','1','1','2015-12-06','','V')\r\n,\r\n('60418273','1','1','2015-12-07','','V')\r\n,\r\n"
      "('60418273','1','1','2015-12-08','','V')\r\n,\r\n('60418273','1','1','2015-12-09','','V')\r\n,\r\n"
      "('60418273','1','1','2015-12-10','','V')\r\n,\r\n('60418273','1','1','2015-12-11','','V')\r\n,\r\n"
      "('60418273','1','1','2015-12-12','','V')\r\n,\r\n('11111111','1','1','2015-12-12','','V')");
  const std::vector<std::pair<int, std::string>> days = {
      {1, " pondělí"}, {2, " úterý"}, {3, " středa"}, {4, " čtvrtek"}, {5, " pátek"}, {6, " sobota"}, {0, " neděle"}};
  for (const auto& [weekday, name] : days)
    web.exec("update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\"" + name +
             "\") where DATE_FORMAT(datum,\"%w\")=" + std::to_string(weekday) + " and ico=" + ico + ";");
  web.exec(std::string("update prehled set TEXT_A=\"jídlo\", TEXT_B=\"jídlo\" where ico=") + ico + ";");
  web.exec("commit;");

  const std::string expected =
      "60418273|2015-12-06|06.12.15 neděle|jídlo|jídlo\n"
      "60418273|2015-12-07|07.12.15 pondělí|jídlo|jídlo\n"
      "60418273|2015-12-08|08.12.15 úterý|jídlo|jídlo\n"
      "60418273|2015-12-09|09.12.15 středa|jídlo|jídlo\n"
      "60418273|2015-12-10|10.12.15 čtvrtek|jídlo|jídlo\n"
      "60418273|2015-12-11|11.12.15 pátek|jídlo|jídlo\n"
      "60418273|2015-12-12|12.12.15 sobota|jídlo|jídlo\n"
      "11111111|2015-12-12|NULL|NULL|NULL\n";
  const std::string select = "select ICO,DATUM,dentx,TEXT_A,TEXT_B from prehled order by ICO desc, DATUM";
  EXPECT_EQ(expected, db.query(select));   // stored as UTF-8
  EXPECT_EQ(expected, web.query(select));  // and read back as Windows-1250
}

// The closing script's CALL fills the school's NULL menu texts with '' and leaves other schools alone;
// INSERT ... SET and the corrections' DELETE by ICO, DATUM and JIDLO work on the menu table.
TEST(WebSchema, menuProcedureCompletesOnlyTheSchoolsMenus) {
  WebDb db;
  db.exec(
      "INSERT INTO jidelnicek (ICO,DATUM,JIDLO,TEXT_A,ALERGEN_A) VALUES"
      " ('60418273','2024-02-12','1','Polévka','1,7'), ('11111111','2024-02-12','1',NULL,NULL)");
  WebUserConnection web(db);
  web.exec("START TRANSACTION;");
  web.exec("SET @ted=NOW();");
  web.exec("DELETE from jidelnicek WHERE ICO='60418273' and DATUM='2024-02-12' and JIDLO='1';");
  web.exec(
      "INSERT into jidelnicek SET ICO='60418273',DATUM='2024-02-12',JIDLO='1',TEXT_A='Guláš O''Neil',"
      "TEXT_B='',TEXT_C='',TEXT_D='',ALERGEN_A='1',ALERGEN_B='',ALERGEN_C='',ALERGEN_D='';");
  web.exec("commit;");
  web.exec("INSERT into jidelnicek (ICO,DATUM,JIDLO,TEXT_A) values ('60418273','2024-02-13','2','Řízek');");
  web.exec("CALL `jidelnicek_dopln`('60418273');");
  web.exec("UPDATE skola SET ZAPSANO=NOW() WHERE ICO='60418273';");
  web.exec("commit;");

  EXPECT_EQ(
      "11111111|2024-02-12|1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n"
      "60418273|2024-02-12|1|Guláš O'Neil||||1|||\n"
      "60418273|2024-02-13|2|Řízek|||||||\n",
      db.query("SELECT ICO,DATUM,JIDLO,TEXT_A,TEXT_B,TEXT_C,TEXT_D,ALERGEN_A,ALERGEN_B,ALERGEN_C,ALERGEN_D"
               " FROM jidelnicek ORDER BY ICO, DATUM"));
}

// A web script's transaction is all or nothing: work not committed when the connection ends is discarded.
TEST(WebSchema, uncommittedTransactionIsDiscardedWhenTheConnectionCloses) {
  WebDb db;
  db.exec("INSERT INTO uhrady VALUES ('60418273','1','1','2024',100,'2024-01-05',100)");
  {
    WebUserConnection web(db);
    web.exec("START TRANSACTION;");
    web.exec("SET @ted=NOW();");
    web.exec("delete from uhrady WHERE ICO='60418273';");
    web.exec(
        "INSERT into uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO) VALUES "
        "('60418273','2','2','2024',5,'2024-02-01',5);");
    EXPECT_EQ("", db.query("SELECT ID FROM uhrady WHERE ID='2'"));
  }
  EXPECT_EQ("1|100.00\n", db.query("SELECT ID,CASTKA FROM uhrady"));
}

// Payments: bare decimals with a point, a date of day 0, and the empty place a NULL amount leaves.
TEST(WebSchema, paymentsTakeBareDecimals) {
  WebDb db;
  WebUserConnection web(db);
  web.exec(
      "INSERT into uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO) VALUES \r\n"
      "('60418273','1','9','2024',30,'2024-09-02',30)\r\n,\r\n"
      "('60418273','O''Neil','10','2024',25.5,'1899-12-30',1234.56)\r\n;");
  EXPECT_EQ(
      "1|9|2024|30.00|2024-09-02|30.00\n"
      "O'Neil|10|2024|25.50|1899-12-30|1234.56\n",
      db.query("SELECT ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO FROM uhrady ORDER BY ID"));
  EXPECT_NE("", web.tryExec("INSERT into uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO) VALUES "
                            "('60418273','3','1','2025',,'1899-12-30',)"));
}

// Windows-1250 text in both directions on a cp1250 connection; the general log keeps the bytes as sent;
// a backslash escapes inside a literal.
TEST(WebSchema, cp1250TextTravelsAndIsLoggedAsSent) {
  WebDb db;
  WebUserConnection web(db);
  const std::string insert =
      "INSERT into zaci (ICO,ID,JMENO,TRIDA,SKUPINA,HESLO) values\r\n"
      "('60418273',125,'Žluťoučký kůň Ěščřžýáíéůú O''Neil','1.A','Bez\\\\lepku','x\\'y')\r\n;";
  web.exec(insert);
  EXPECT_EQ("60418273|125|Žluťoučký kůň Ěščřžýáíéůú O'Neil|1.A|Bez\\lepku|x'y\n", db.query("SELECT * FROM zaci"));
  EXPECT_EQ("125|Žluťoučký kůň Ěščřžýáíéůú O'Neil\n", web.query("select ID,JMENO from zaci WHERE ICO='60418273';"));

  const std::vector<std::string> sent = db.statementsOf(web.threadId());
  // The server drops each statement's trailing blanks and ";".
  const std::vector<std::string> expected = {"SET CHARACTER SET cp1250", cz(insert.substr(0, insert.size() - 3)),
                                             "select ID,JMENO from zaci WHERE ICO='60418273'"};
  EXPECT_EQ(expected, sent);
}

// The helper's clean-up does not wait for a connection that still holds an open transaction on the database.
TEST(WebSchema, droppingTheTestDatabaseEndsConnectionsStillOnIt) {
  auto db = std::make_unique<WebDb>();
  const std::string name = db->database();
  WebUserConnection web(*db);
  web.exec("START TRANSACTION;");
  web.exec("INSERT into zaci (ICO,ID) values ('60418273',1);");
  db.reset();
  WebDb check;
  EXPECT_EQ("", check.query("SHOW DATABASES LIKE '" + name + "'"));
  EXPECT_NE("", web.tryExec("select 1"));
}
