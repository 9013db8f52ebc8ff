// "lunvera check" against the sample school's two servers: every line passes as set up; a wrong web password, a
// silent canteen, a missing canteen view and a web server that refuses TLS each fail the line naming the key or
// the object, and neither server receives a statement that writes.
#include "app/cli/setup_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/cli/command_line.h"
#include "support/sample_files.h"
#include "support/scoped_work_dir.h"
#include "support/silent_server.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

// A function-local static builds the sample school's files once and shares them across every test
// in this file.
const SampleFiles& sample() {
  static const SampleFiles files = sampleSchool();
  return files;
}

// The settings file for the servers, with further lines in either section.
std::string settingsText(const WebSettings& web, const CanteenSettings& canteen, const std::string& canteenExtra = "",
                         const std::string& webExtra = "") {
  // The ICO and Compress=no are fixed, and the other values come from the running servers.
  // canteenExtra lands at the end of [LogONms], before the [Web] header, and webExtra goes at the
  // end of the file.
  return "[LogONms]\nICO=60418273\nIP=" + canteen.host + "\nSQLport=" + std::to_string(canteen.port) +
         "\nUser=" + canteen.user + "\nPassword=" + canteen.password + "\nDatabase=" + canteen.database + "\n" +
         canteenExtra + "[Web]\nHost=" + web.host + "\nPort=" + std::to_string(web.port) + "\nUser=" + web.user +
         "\nPassword=" + web.password + "\nDatabase=" + web.database + "\nCompress=no\n" + webExtra;
}

struct Checked {
  int status = -1;
  std::string out;  // with the servers' ports as <port> and the settings file as <file>
};

// Writes the settings over any earlier file in the work folder and runs the check into a string
// stream. It then masks what changes from run to run, so whole outputs can be compared.
Checked check(const ScopedWorkDir& dir, const std::string& text) {
  const std::string path = dir.file("lunvera.ini");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  std::ostringstream out;
  Checked c;
  c.status = runSetupCheck(path, out);
  c.out = std::regex_replace(out.str(), std::regex("127\\.0\\.0\\.1:\\d+"), "127.0.0.1:<port>");
  for (size_t at; (at = c.out.find(path)) != std::string::npos;) c.out.replace(at, path.size(), "<file>");
  return c;
}

// Whether a statement changes data or schema (what a check must never send).
bool writes(const std::string& statement) {
  // Case-insensitive and bounded by word edges, so "UPDATE" matches but a column named "updated"
  // does not, and plain SELECT statements pass.
  static const std::regex write(R"(\b(insert|update|delete|create|drop|alter|truncate|replace|merge|grant)\b)",
                                std::regex::icase);
  return std::regex_search(statement, write);
}

// Every statement the program's web user sent in `web`'s database since the test began.
std::vector<std::string> webUserStatements(WebDb& web) {
  // Finds the server threads whose Connect entry in the general log names the program's web user
  // on this test's database, then gathers every statement each of those threads sent.
  std::vector<std::string> all;
  // The query result is parsed as one thread id per line.
  std::istringstream ids(
      web.query("SELECT DISTINCT thread_id FROM mysql.general_log WHERE command_type = 'Connect'"
                " AND argument LIKE 'dazedivEZE@% on " +
                web.database() + " %'"));
  for (std::string id; std::getline(ids, id);)
    for (const std::string& s : web.statementsOf(std::stoul(id))) all.push_back(s);
  return all;
}

// SetUp loads the sample data into the web database. TearDown then checks every statement that
// both servers received, so each test also asserts that the check only reads.
class SetupCheck : public ::testing::Test {
 protected:
  void SetUp() override { web.exec(sample().web); }
  void TearDown() override {
    for (const std::string& s : webUserStatements(web)) EXPECT_FALSE(writes(s)) << "web: " << s;
    for (const std::string& b : canteen.batches()) EXPECT_FALSE(writes(b)) << "canteen: " << b;
  }

  WebDb web;
  // The canteen server starts from the sample school's canteen data; these members are built fresh
  // for each test.
  TdsServer canteen{sample().canteen};
  ScopedWorkDir dir;
};

// POZOR lines are warnings: the weakly encrypted connections are reported, yet the exit status
// stays kExitDone and the output ends with the all-clear line.
TEST_F(SetupCheck, SampleSchoolPassesEveryLine) {
  const Checked c = check(dir, settingsText(web.settings(), canteen.settings()));
  EXPECT_EQ(c.status, kExitDone);
  const std::string db = web.database();
  EXPECT_EQ(c.out,
            "OK     soubor nastavení: <file>\n"
            "OK     IČO školy (klíč ICO v oddílu [LogONms]): 60418273, kontrolní číslice souhlasí\n"
            "OK     adresa serveru jídelny (klíč IP v oddílu [LogONms]): 127.0.0.1:<port>, databáze "
            "TORAS_RADAZAD_BRELO; ověřte, že je to server jídelny této školy\n"
            "OK     heslo k databázi jídelny (klíč Password v oddílu [LogONms]): vyplněno\n"
            "OK     heslo k webové databázi (klíč Password v oddílu [Web]): vyplněno\n"
            "OK     šifrování (klíč SslMode v oddílu [LogONms]): PREFERRED\n"
            "OK     šifrování (klíč SslMode v oddílu [Web]): PREFERRED\n"
            "OK     webová databáze 127.0.0.1:<port> (" +
                db +
                ", uživatel dazedivEZE): přihlášení proběhlo\n"
                "POZOR  šifrování spojení s webovou databází: spojení není šifrované (SslMode PREFERRED); hesla i "
                "data jdou sítí čitelně. Doporučeno VERIFY_IDENTITY v oddílu [Web].\n"
                "OK     škola s IČO 60418273 ve webové databázi (tabulka skola): nalezena\n"
                "OK     databáze jídelny 127.0.0.1:<port> (TORAS_RADAZAD_BRELO, uživatel sa): přihlášení "
                "proběhlo\n"
                "POZOR  šifrování spojení s databází jídelny: šifruje se, nabízí-li to server, jinak aspoň "
                "přihlášení; certifikát se neověřuje (SslMode PREFERRED). Doporučeno REQUIRED nebo VERIFY_CA v "
                "oddílu [LogONms].\n"
                "OK     pohled dba.kqzaci v databázi jídelny: má všechny sloupce, které program potřebuje\n"
                "OK     pohled dba.kqprehled v databázi jídelny: má všechny sloupce, které program potřebuje\n"
                "OK     pohled dba.kqobjed v databázi jídelny: má všechny sloupce, které program potřebuje\n"
                "OK     pohled dba.kquhrady v databázi jídelny: má všechny sloupce, které program potřebuje\n"
                "OK     pohled dba.kqjidelnicek v databázi jídelny: má všechny sloupce, které program potřebuje\n"
                "OK     pohled dba.kqzmeny v databázi jídelny: má všechny sloupce, které program potřebuje\n"
                "Nastavení je v pořádku.\n");
}

// Each fault fails its own line, which names the key or the object; the check goes on to the other database.
TEST_F(SetupCheck, EachFaultFailsTheLineThatNamesIt) {
  // The canteen settings point at a server that does not answer the login, so the check reports a
  // connection timeout; ConnectTimeout=2 in that case keeps the wait short.
  SilentServer silent;
  CanteenSettings silentCanteen = canteen.settings();
  silentCanteen.host = silent.host();
  silentCanteen.port = silent.port();
  WebSettings wrongPassword = web.settings();
  wrongPassword.password = "spatne-heslo";
  struct Case {
    const char* name;
    std::string settings;
    std::string setup;                // canteen T-SQL run first; "" for none
    std::vector<std::string> failed;  // the failing lines' starts and contents, in order
  } cases[] = {
      {"wrong web password",
       settingsText(wrongPassword, canteen.settings()),
       "",
       {"CHYBA  webová databáze 127.0.0.1:<port> (" + web.database() +
        ", uživatel dazedivEZE): SQL Error: Access denied for user 'dazedivEZE'@"}},
      {"silent canteen",
       settingsText(web.settings(), silentCanteen, "ConnectTimeout=2\n"),
       "",
       {"CHYBA  databáze jídelny 127.0.0.1:<port> (TORAS_RADAZAD_BRELO, uživatel sa): Adaptive Server connection "
        "timed out"}},
      {"web server refuses TLS",
       settingsText(web.settings(), canteen.settings(), "", "SslMode=REQUIRED\n"),
       "",
       {"CHYBA  webová databáze 127.0.0.1:<port> (" + web.database() +
        ", uživatel dazedivEZE): SQL Error: TLS/SSL error"}},
      // Last: the view stays dropped.
      {"missing canteen view",
       settingsText(web.settings(), canteen.settings()),
       "DROP TABLE dba.kqobjed",
       {"CHYBA  pohled dba.kqobjed v databázi jídelny: General SQL Server error: Check messages from the SQL "
        "Server; Invalid object name 'dba.kqobjed'. Pohled zřídí nebo opraví dodavatel programu jídelny."}},
  };
  // Each case runs the check once and must end with kExitFailed, the expected failed lines in
  // order, and the error count in the summary.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.setup.empty()) {
      // The T-SQL setup runs before the check, so the check sees the dropped view.
      canteen.exec(c.setup);
      canteen.clearLog();  // the test's own statement, not the check's
    }
    const Checked checked = check(dir, c.settings);
    EXPECT_EQ(checked.status, kExitFailed);
    std::vector<std::string> failed;
    std::istringstream lines(checked.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("CHYBA", 0) == 0) failed.push_back(line);
    // ASSERT stops the case on a count mismatch, so the loop below never indexes past either list.
    ASSERT_EQ(failed.size(), c.failed.size()) << checked.out;
    for (size_t i = 0; i < failed.size(); ++i)
      EXPECT_EQ(failed[i].substr(0, c.failed[i].size()), c.failed[i]) << checked.out;
    EXPECT_NE(checked.out.find("Nalezené chyby: " + std::to_string(c.failed.size()) + ".\n"), std::string::npos);
  }
}

// Faults in the keys are named before any connection, the ICO first; a database whose keys fail is not tried.
TEST_F(SetupCheck, KeysAreCheckedBeforeAnyConnection) {
  // The web settings point at a server that does not answer; accepted() staying at zero shows the
  // check never tried to connect to it.
  SilentServer silent;  // the web database would be reached here
  WebSettings there = web.settings();
  there.host = silent.host();
  there.port = silent.port();
  std::string text = settingsText(there, canteen.settings());
  // Changing the last digit breaks the ICO's check digit; 12 is the length of "ICO=60418273".
  text.replace(text.find("ICO=60418273"), 12, "ICO=60418274");
  text.replace(text.find("IP=127.0.0.1"), 12, "IP=DOPLNTE-ADRESU");
  // 9 is the length of "Password=", so the replacement covers the key and the whole web password
  // that find located.
  text.replace(text.find("Password=" + web.password()), 9 + web.password().size(), "Password=DOPLNTE-HESLO");
  const Checked c = check(dir, text);
  EXPECT_EQ(c.status, kExitFailed);
  std::string failed;
  std::istringstream lines(c.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("CHYBA", 0) == 0) failed += line + "\n";
  // The three key faults come first, in the order ICO, canteen address, web password; then both
  // databases are reported as not tried.
  EXPECT_EQ(failed,
            "CHYBA  IČO školy (klíč ICO v oddílu [LogONms]): není „60418274“ platné IČO: nesouhlasí jeho poslední, "
            "kontrolní číslice (klíč ICO v oddílu [LogONms]). Opište IČO školy znovu, například z obchodního "
            "rejstříku.\n"
            "CHYBA  adresa serveru jídelny (klíč IP v oddílu [LogONms]): je ještě DOPLNTE-ADRESU; napište název "
            "nebo IP adresu serveru jídelny.\n"
            "CHYBA  heslo k webové databázi (klíč Password v oddílu [Web]): chybí, nebo je v něm ještě "
            "DOPLNTE-HESLO; napište heslo.\n"
            "CHYBA  webová databáze: nezkoušena: nejdřív opravte klíče výše.\n"
            "CHYBA  databáze jídelny: nezkoušena: nejdřív opravte klíče výše.\n");
  // Neither server is contacted: the web server accepted no connection and the canteen server
  // received no batch.
  EXPECT_EQ(silent.accepted(), 0);
  EXPECT_TRUE(canteen.batches().empty());
}

}  // namespace
