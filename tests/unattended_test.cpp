// The command line end to end: the program file run as the scheduler runs it (no display), against the test
// servers loaded with the sample school.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

#include "app/run/run_lock.h"
#include "app/window/error_box.h"
#include "app/window/tform1.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/program_version.h"
#include "support/box_answerer.h"
#include "support/closed_port.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/release_signing.h"
#include "support/requests.h"
#include "support/scoped_work_dir.h"
#include "support/silent_server.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

struct SampleFiles {
  std::string web, canteen;
};

// The sample school of 21 December 2015, generated once per test program.
const SampleFiles& sample() {
  static const SampleFiles files = [] {
    const std::string base =
        std::filesystem::temp_directory_path().string() + "/lunvera-unattended-" + std::to_string(::getpid());
    std::filesystem::create_directories(base);
    const std::string command = std::string(SAMPLE_SCHOOL) + " --size small --today 2015-12-21 --web " + base +
                                "/web.sql --canteen " + base + "/canteen.sql";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    SampleFiles f{readFile(base + "/web.sql"), readFile(base + "/canteen.sql")};
    std::filesystem::remove_all(base);
    return f;
  }();
  return files;
}

// Both databases of one school loaded with the sample, and a settings file pointing at them.
struct School {
  explicit School(const std::string& iniPath, const std::string& canteenExtra = "")
      : canteen(sample().canteen + canteenExtra), ini(iniPath) {
    web.exec(sample().web);
    writeIni(web.password(), web.port());
  }
  // `ico`: the school; the sample school's by default.
  void writeIni(const std::string& webPassword, unsigned webPort, const std::string& ico = "60418273") const {
    std::ofstream out(ini, std::ios::binary | std::ios::trunc);
    out << "[LogONms]\n"
        << "ICO=" << ico << "\nIP=127.0.0.1\nSQLport=" << canteen.port() << "\nUser=" << canteen.user()
        << "\nPassword=" << canteen.password() << "\nDatabase=" << canteen.database()
        << "\n[Web]\nHost=127.0.0.1\nPort=" << webPort << "\nUser=" << web.user() << "\nPassword=" << webPassword
        << "\nDatabase=" << web.database() << "\nCompress=no\n";
  }
  WebDb web;
  TdsServer canteen;
  std::string ini;
};

struct Outcome {
  int status = -1;
  std::string out, err;  // UTF-8
};

// A process environment without any display: the command line must not need one.
QProcessEnvironment headless(const std::string& stateHome) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  env.insert("XDG_STATE_HOME", QString::fromStdString(stateHome));
  return env;
}

void start(QProcess& process, const std::vector<std::string>& args, const std::string& dir,
           const std::string& stateHome) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  process.setProcessEnvironment(headless(stateHome));
  process.setWorkingDirectory(QString::fromStdString(dir));
  process.start(LUNVERA_BINARY_DIR "/lunvera", list);
}

Outcome finish(QProcess& process) {
  EXPECT_TRUE(process.waitForFinished(300000));
  Outcome r;
  r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  r.out = process.readAllStandardOutput().toStdString();
  r.err = process.readAllStandardError().toStdString();
  return r;
}

Outcome lunvera(const std::vector<std::string>& args, const std::string& dir, const std::string& stateHome) {
  QProcess process;
  start(process, args, dir, stateHome);
  return finish(process);
}

// The run's time stamps (today's date, with or without milliseconds, also in the canteen's marking form
// "yyyy-mm-ddThh:nn:ss.fff") written as "<now>".
std::string maskNow(const std::string& text) {
  static const std::regex stamp(dateLiteral(localToday()) + R"([ T]\d\d:\d\d:\d\d(\.\d\d\d)?)");
  return std::regex_replace(text, stamp, "<now>");
}

std::string sortedLines(const std::string& text, bool keepFirst) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin() + (keepFirst && !lines.empty() ? 1 : 0), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

const char* const kCanteenTables[] = {"kqzaci", "kqprehled", "kqobjed", "kquhrady", "kqjidelnicek", "kqzmeny"};

std::vector<std::string> webTables(WebDb& web) {
  std::vector<std::string> tables;
  std::istringstream in(web.query("SHOW TABLES"));
  for (std::string t; std::getline(in, t);) tables.push_back(t);
  return tables;
}

// Every table of both databases, rows sorted, the run's own time stamps masked.
std::string databaseState(School& s) {
  std::string state;
  for (const std::string& t : webTables(s.web))
    state += "web " + t + "\n" + sortedLines(maskNow(s.web.query("SELECT * FROM " + t)), false);
  for (const char* t : kCanteenTables)
    state += std::string("canteen ") + t + "\n" +
             sortedLines(maskNow(s.canteen.query(std::string("select * from dba.") + t)), true);
  return state;
}

// CHECKSUM TABLE of every web table and the whole content of every canteen table (the TDS test server has no
// checksum of its own).
std::string checksums(School& s) {
  std::string sums;
  for (const std::string& t : webTables(s.web)) sums += s.web.query("CHECKSUM TABLE " + t);
  for (const char* t : kCanteenTables) sums += s.canteen.query(std::string("select * from dba.") + t);
  return sums;
}

// Server ids of the web connections the program opened on this database, oldest first.
std::vector<unsigned long> programConnections(WebDb& web) {
  std::vector<unsigned long> ids;
  std::istringstream in(
      web.query("SELECT thread_id FROM mysql.general_log WHERE command_type='Connect' AND "
                "argument LIKE '" +
                web.user() + "@% on " + web.database() + "%'"));
  for (std::string id; std::getline(in, id);) ids.push_back(std::stoul(id));
  return ids;
}

// The statements of the program's newest web connection, its requests cut back into statements, without those
// its opening, its request batching and the run lock send (with the lock's idle limit).
std::vector<std::string> lastRunWebStatements(WebDb& web) {
  const std::vector<unsigned long> ids = programConnections(web);
  EXPECT_FALSE(ids.empty());
  std::vector<std::string> statements;
  for (std::string& s : statementsOfRequests(web.statementsOf(ids.empty() ? 0 : ids.back()), Dialect::Web))
    if (s != "SET CHARACTER SET cp1250" && s != packetLimitQuery && s.rfind("SELECT GET_LOCK(", 0) != 0 &&
        s.rfind("SELECT RELEASE_LOCK(", 0) != 0 && s.rfind("SET SESSION wait_timeout=", 0) != 0)
      statements.push_back(std::move(s));
  return statements;
}

// The canteen statements since the log was cleared, batches cut back into statements, without those of opening
// the connection and of batching.
std::vector<std::string> runCanteenStatements(TdsServer& canteen) {
  std::vector<std::string> statements;
  for (std::string& s : statementsOfRequests(canteen.batches(), Dialect::Canteen))
    if (s.rfind("use ", 0) != 0 && s.rfind("set textsize", 0) != 0 && s.rfind("SET TRANSACTION ISOLATION", 0) != 0 &&
        s != "SET DATEFORMAT ymd" && s != "SET ANSI_NULLS OFF SET IMPLICIT_TRANSACTIONS OFF" &&
        s != "if @@trancount > 0 rollback" && s != "SET XACT_ABORT ON")
      statements.push_back(std::move(s));
  return statements;
}

// Statements as the preview files write them: each followed by ";" (unless it ends with one) and CR LF.
std::string asPreview(const std::vector<std::string>& statements) {
  std::string text;
  for (const std::string& s : statements) text += s + (s.empty() || s.back() != ';' ? ";\r\n" : "\r\n");
  return text;
}

// The preview files of one operation and database, in stage order, joined.
std::string previewText(const std::string& dir, const std::string& operation, const std::string& database) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(operation + "-", 0) == 0 && name.size() > database.size() &&
        name.compare(name.size() - database.size() - 4, std::string::npos, database + ".sql") == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& n : names) text += readFile(dir + "/" + n);
  return text;
}

// The web preview files of the operations, joined, without the packet-limit query: it is read once per connection,
// by whichever needs it first (the upload, or the batching a dry run does not do), so it is left out on both sides.
std::string webPreviewText(const std::string& dir, std::initializer_list<const char*> operations) {
  std::string text;
  for (const char* operation : operations) text += previewText(dir, operation, "web");
  const std::string packetLine = std::string(packetLimitQuery) + ";\r\n";
  for (size_t at; (at = text.find(packetLine)) != std::string::npos;) text.erase(at, packetLine.size());
  return text;
}

bool onlyReadsOrSessionTables(const std::string& statement) {
  static const std::regex allowed(
      R"(^(select|SELECT|SET @|CREATE TEMPORARY TABLE tmp60418273|DROP TEMPORARY TABLE IF EXISTS tmp60418273|INSERT into tmp60418273)[\s\S]*)");
  return std::regex_match(statement, allowed);
}

class Unattended : public ::testing::Test {
 protected:
  void SetUp() override {
    state = work.file("state");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

  Outcome run(const std::vector<std::string>& args) { return lunvera(args, work.path(), state); }

  ScopedWorkDir work;
  std::string state;
};

}  // namespace

TEST_F(Unattended, SyncEndsLikeTheWindowsImportThenUpload) {
  School byCommand(work.file("a.ini")), byWindow(work.file("b.ini"));

  const Outcome sync = run({"sync", "--settings", byCommand.ini});
  EXPECT_EQ(0, sync.status) << sync.err;
  EXPECT_NE(std::string::npos, sync.err.find("Přeneseno na server.")) << sync.err;

  {
    BoxAnswerer answerer;
    TForm1 form(byWindow.ini);
    form.FormShow();
    form.Button1Click(form.Button1);
    form.Button2Click(form.Button2);
    EXPECT_EQ("Změny zapsány. Zobrazit protokol?\nPřeneseno na server.\n", answerer.seen);
  }
  EXPECT_EQ(databaseState(byWindow), databaseState(byCommand));
}

TEST_F(Unattended, UploadWithUnreadChangesExits3AndChangesNothing) {
  School school(work.file("lunvera.ini"));
  const std::string before = checksums(school);
  const Outcome upload = run({"upload", "--settings", "lunvera.ini"});
  EXPECT_EQ(3, upload.status);
  EXPECT_EQ(
      "Na serveru jsou změny, proveďte příjem dat. Nejdřív stiskněte „načíst změny z internetu“ (na příkazové řádce "
      "lunvera import), potom data odešlete znovu.\n",
      upload.err);
  EXPECT_EQ(before, checksums(school));
}

// An ICO one digit off, which the web has no skola row for: every transfer is refused before anything is written,
// with the exit status of a settings error, and the journal keeps the whole refusal.
TEST_F(Unattended, UnknownSchoolIsRefusedByEveryTransferAsASettingsError) {
  School school(work.file("lunvera.ini"));
  school.writeIni(school.web.password(), school.web.port(), "60418281");
  const std::string ini = std::filesystem::absolute(school.ini).lexically_normal().string();
  const std::string before = checksums(school);
  const std::string refusal =
      "Webová databáze nezná školu s IČO 60418281: tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani "
      "odesláno.\nZkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n" +
      ini + "\nJe-li IČO správné, školu do webové databáze zaregistruje poskytovatel webové služby: obraťte se na něj.";
  const std::string count = "select count(*) as pocet from zmeny WHERE precteno is null and ICO='60418281'";
  const std::vector<std::string> read = {count, "select * from skola WHERE ICO='60418281'"};
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> web;  // what reaches the web: reads only
  } cases[] = {
      {{"import"}, read},
      {{"upload"}, {"select * from skola WHERE ICO='60418281'"}},
      {{"sync"}, read},
      {{"import", "--dry-run"}, read},
  };
  // A settings error's status, for comparison: a file without the web password.
  const std::string other = work.file("other.ini");
  std::ofstream(other, std::ios::binary) << "[LogONms]\nPassword=x\n";
  const int settingsStatus = run({"import", "--settings", other}).status;
  ASSERT_NE(0, settingsStatus);
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--settings", school.ini});
    school.canteen.clearLog();
    const Outcome outcome = run(args);
    EXPECT_EQ(settingsStatus, outcome.status) << c.args[0];
    EXPECT_NE(std::string::npos, outcome.err.find(refusal + "\n")) << outcome.err;
    EXPECT_EQ(std::string::npos, outcome.err.find("Přeneseno")) << outcome.err;
    if (c.args.size() == 1) EXPECT_EQ(c.web, lastRunWebStatements(school.web)) << c.args[0];
    EXPECT_EQ(std::vector<std::string>{}, runCanteenStatements(school.canteen)) << c.args[0];
    EXPECT_EQ(before, checksums(school)) << c.args[0];
  }
  const std::string journal = readFile(state + "/lunvera/journal.tsv");
  EXPECT_NE(std::string::npos,
            journal.find("\tchyba\t" + std::regex_replace(refusal, std::regex("\n"), "\\n") + "\t\n"))
      << journal;
}

TEST_F(Unattended, StoppedWebServerExits1WithTheMessage) {
  School school(work.file("lunvera.ini"));
  school.writeIni(school.web.password(), 1);  // nobody listens there: the web server is down
  const Outcome import = run({"import", "--settings", school.ini});
  EXPECT_EQ(1, import.status);
  // What happened, the driver's message, then the hint the window's error box shows: what to check and where,
  // or to try later.
  EXPECT_EQ("Webová databáze „" + school.web.database() +
                "“ na 127.0.0.1:1 není dostupná: spojení se nepodařilo navázat nebo se přerušilo.\n"
                "SQL Error: Can't connect to server on '127.0.0.1' (115)\n"
                "Zkontrolujte adresu serveru: klíče Host a Port v oddílu [Web] souboru nastavení\n" +
                school.ini +
                "\nJe-li správná, server neběží nebo k němu nevede spojení: zkuste to později, nebo se obraťte na "
                "správce webového serveru (poskytovatele služby).\n",
            import.err);
}

TEST_F(Unattended, WrongUsageExits2) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"bogus"}, "neznámý příkaz bogus"},
      {{"import", "upload"}, "nadbytečný argument upload"},
      {{"import", "--install"}, "--install patří k příkazu check-update"},
      {{"upload", "--out", "x"}, "--out patří k --dry-run"},
      {{"check-update", "--dry-run"}, "--dry-run patří k příkazům import, upload a sync"},
      {{"journal", "--last", "x"}, "--last potřebuje kladné celé číslo, ne \"x\""},
      {{"sync", "--settings"}, "volba --settings potřebuje hodnotu"},
      {{"--verbose"}, "neznámá volba --verbose"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(2, r.status) << c.message;
    EXPECT_EQ(std::string("lunvera: ") + c.message + "\n(lunvera --help vypíše použití)\n", r.err);
  }
  const Outcome help = run({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("  3  upload odmítnut")) << help.out;
}

// Before the office has set the program up the command line says what to fill in, as the window does at start,
// and ends with the settings error's status, having tried no connection.
TEST_F(Unattended, NotSetUpNamesTheFileAndTheKeysAndExits1) {
  const std::string missing = work.file("missing.ini"), shipped = work.file("shipped.ini");
  std::ofstream(shipped, std::ios::binary) << "[LogONms]\r\nIP=127.0.0.1\r\nPassword=DOPLNTE-HESLO\r\n"
                                              "[Web]\r\nHost=127.0.0.1\r\nPassword=DOPLNTE-HESLO\r\n";
  // The Debian example with only the passwords filled in.
  const std::string example = work.file("example.ini");
  {
    std::ifstream in(LUNVERA_BINARY_DIR "/dist/lunvera.ini.example", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t at; (at = text.find("Password=DOPLNTE-HESLO")) != std::string::npos;)
      text.replace(at, 22, "Password=x");
    std::ofstream(example, std::ios::binary) << text;
  }
  const std::string ico = "  ICO v oddílu [LogONms]: IČO školy, osm číslic\n";
  const std::string ip = "  IP v oddílu [LogONms]: adresa serveru jídelny v síti školy\n";
  const std::string passwords =
      "  Password v oddílu [LogONms]: heslo k databázi jídelny\n"
      "  Password v oddílu [Web]: heslo k webové databázi\n";
  const std::string rest =
      "Ostatní klíče mají výchozí hodnoty stejné pro všechny školy; všechny popisuje příručka pro správce.\n";
  const std::string noFile = "Program ještě není nastaven: soubor nastavení neexistuje.\n" + missing +
                             "\nVytvořte ho a vyplňte v něm tyto klíče:\n" + ico + ip + passwords + rest;
  const std::string placeholders = "\nneobsahuje tyto klíče, nebo v nich je ještě DOPLNTE-…:\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"import", "--settings", missing}, noFile},
      {{"check-update", "--settings", missing}, noFile},
      {{"sync", "--settings", shipped},
       "Program ještě není nastaven. Soubor nastavení\n" + shipped + placeholders + ico + passwords +
           "Zkontrolujte i klíč IP v oddílu [LogONms]: adresa serveru jídelny je teď „127.0.0.1“.\n" + rest},
      {{"upload", "--settings", example},
       "Program ještě není nastaven. Soubor nastavení\n" + example + placeholders + ico + ip + rest},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(1, r.status) << c.args[0];
    EXPECT_EQ(c.err, r.err) << c.args[0];
    EXPECT_EQ("", r.out) << c.args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// check-update on a copy of the program, which updates itself in its own folder. With --install it says what the
// window says, line by line: a tampered release is not installed, a copy without a release key says so before it
// fetches anything. Without --install it reads only the version file and says what it found and how to install
// it, never that something was or was not installed. A server it cannot reach is named with the cause.
TEST_F(Unattended, CheckUpdateSaysWhatItFoundAndInstallsOnlyWhenAsked) {
  ASSERT_GE(sodium_init(), 0);
  const std::string bin = work.file("bin");
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(LUNVERA_BINARY_DIR "/lunvera", bin + "/lunvera");
  const SigningKeys keys;
  const std::string key = base64(keys.publicKey);

  HttpServer server;
  const std::string line = "lunvera.exe 2099-01-01 00:00:00.000";
  const std::string setup = "#!/bin/sh\necho installed\n";
  server.put("/soubory/revivazoz.ver", {200, "[revivazoz]\r\n" + line + "\r\n"});
  // Signed by the release key, but over other bytes than those served: a tampered setup program.
  server.put("/soubory/revivazoz.exe", {200, setup});
  server.put("/soubory/revivazoz.exe.sig", {200, releaseSignature(keys.secretKey, line, setup + "rm -rf ~\n")});
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort());
  const std::string ini = work.file("update.ini");

  const std::string cannot =
      "Tato instalace programu se nemůže sama aktualizovat: nemá klíč k ověření podpisu nových verzí.\n"
      "Novou verzi vám dodá dodavatel programu; obraťte se na něj.\n";
  const struct {
    const char* name;
    std::string host, keyLine;  // this build has no release key built in
    bool install;
    int status;
    std::string out, err;
    const char* fetched;  // the files requested from the server
  } cases[] = {
      {"tampered setup program, --install", server.host(), "PublicKey=" + key, true, 1, "",
       "Kontrola nové verze\nStažená nová verze není správně podepsána, proto nebyla nainstalována.\n"
       "Program zůstává v dosavadní verzi; oznamte to dodavateli programu.\n",
       "ver exe exe.sig "},
      {"newer release", server.host(), "PublicKey=" + key, false, 0,
       "Je k dispozici nová verze programu.\nNainstalujete ji příkazem lunvera check-update --install nebo tlačítkem "
       "„kontrola nové verze“ v okně programu.\n",
       "", "ver "},
      {"no key, --install", server.host(), "PublicKey=", true, 1, "", "Kontrola nové verze\n" + cannot, ""},
      {"no key", server.host(), "PublicKey=", false, 0, "Je k dispozici nová verze programu.\n" + cannot, "", "ver "},
      {"server unreachable", closed, "PublicKey=" + key, false, 1, "",
       "Chyba připojení.\nAdresa: http://" + closed +
           "/soubory/revivazoz.ver\nPříčina: server spojení odmítl nebo k němu nevede cesta.\n"
           "Zkontrolujte adresu serveru aktualizací: klíč Host v oddílu [Update] souboru nastavení\n" +
           ini + "\nJe-li správná, zkontrolujte připojení k internetu a nastavení proxy, nebo to zkuste později.\n",
       ""},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        << "[LogONms]\nPassword=c\n[Web]\nPassword=w\n[Update]\nHost=" << c.host << "\n"
        << c.keyLine << "\n";
    std::vector<std::string> args = {"check-update", "--settings", ini};
    if (c.install) args.push_back("--install");
    QProcess process;
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    process.setProcessEnvironment(headless(state));
    process.setWorkingDirectory(QString::fromStdString(work.path()));
    process.start(QString::fromStdString(bin + "/lunvera"), list);
    const Outcome r = finish(process);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_FALSE(std::filesystem::exists(bin + "/revivazoz.exe"));
    std::string fetched;
    const auto requests = server.requests();
    for (; seen < requests.size(); ++seen) fetched += requests[seen].target.substr(19) + " ";
    EXPECT_EQ(fetched, c.fetched);
  }
  // The log names the program's version number after the two compared times.
  const std::string log = readFile(bin + "/verze.log");
  EXPECT_TRUE(log.ends_with("\r\nVerze internet: 2099-01-01 00:00:00\r\n" + cz("Číslo verze programu: ") +
                            programVersion() + "\r\n"))
      << log;
  const Outcome version = run({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("lunvera ") + programVersion() + "\n", version.out);
}

TEST_F(Unattended, DryRunWritesWhatTheRealRunSendsAndChangesNothing) {
  School school(work.file("lunvera.ini"));
  const std::string preview = work.file("lunvera-preview");

  for (const std::string operation : {"import", "upload"}) {
    SCOPED_TRACE(operation);
    const std::string before = checksums(school);
    school.canteen.clearLog();
    const Outcome dry = run({operation, "--dry-run", "--settings", school.ini});
    EXPECT_EQ(0, dry.status) << dry.err;
    const std::vector<std::string> dryWeb = lastRunWebStatements(school.web);
    const std::vector<std::string> dryCanteen = runCanteenStatements(school.canteen);
    EXPECT_EQ(before, checksums(school));
    // Besides reads and the summary table, only the session's copy of the school's row was written.
    for (const std::string& s : dryWeb)
      EXPECT_TRUE(onlyReadsOrSessionTables(s) || s.rfind("UPDATE skola SET ", 0) == 0 ||
                  s == "CREATE TEMPORARY TABLE skola AS SELECT * FROM skola WHERE ICO='60418273'")
          << s;
    for (const std::string& b : dryCanteen) EXPECT_TRUE(onlyReadsOrSessionTables(b)) << b;
    // Each stage has its files; a preview replaces the statement files of the one before; the import's protocol
    // and its dated copy land beside them, not in the working folder.
    EXPECT_EQ(operation == "import"
                  ? "import-01-protokol.web.sql import-02-zmeny.canteen.sql import-02-zmeny.web.sql "
                    "izmeny.txt protokoly "
                  : "izmeny.txt protokoly upload-01-kontrola.web.sql upload-02-novi-stravnici.canteen.sql "
                    "upload-02-novi-stravnici.web.sql upload-03-opravy-stravniku.canteen.sql "
                    "upload-03-opravy-stravniku.web.sql upload-04-historie-vydeju.canteen.sql "
                    "upload-04-historie-vydeju.web.sql upload-05-objednavky.canteen.sql "
                    "upload-05-objednavky.web.sql upload-06-objednavky-datumy.canteen.sql "
                    "upload-06-objednavky-datumy.web.sql upload-07-uhrady.canteen.sql "
                    "upload-07-uhrady.web.sql upload-08-novy-jidelnicek.canteen.sql "
                    "upload-08-novy-jidelnicek.web.sql upload-09-opravy-jidelnicku.canteen.sql "
                    "upload-09-opravy-jidelnicku.web.sql upload-10-zaver.web.sql ",
              listing(preview));
    if (operation == "import") EXPECT_EQ("lunvera-preview lunvera.ini state ", listing(work.path()));
    const std::string webPreview = webPreviewText(preview, {operation.c_str()});
    const std::string canteenPreview = utf8FromCp1250(previewText(preview, operation, "canteen"));
    EXPECT_NE(std::string::npos,
              canteenPreview.find(operation == "import" ? "INSERT INTO dba.kqzmeny" : "UPDATE dba.kqzaci"));

    school.canteen.clearLog();
    const Outcome real = run({operation, "--settings", school.ini});
    EXPECT_EQ(0, real.status) << real.err;
    EXPECT_EQ(asPreview(lastRunWebStatements(school.web)), webPreview);
    // The marking statements carry the time each run read from the canteen: the one value that differs.
    EXPECT_EQ(maskNow(asPreview(runCanteenStatements(school.canteen))), maskNow(canteenPreview));
    EXPECT_NE(before, checksums(school));
  }
  struct stat st {};
  ASSERT_EQ(0, ::stat((preview + "/upload-02-novi-stravnici.web.sql").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST_F(Unattended, SyncDryRunPreviewsTheImportAndTheUploadItLetsThrough) {
  School school(work.file("lunvera.ini"));
  const std::string preview = work.file("lunvera-preview");
  // The web holds unread changes: an upload alone is refused, the sync's import reads them first.
  ASSERT_NE("0\n", school.web.query("SELECT COUNT(*) FROM zmeny WHERE precteno IS NULL AND ICO='60418273'"));
  const std::string before = checksums(school);
  school.canteen.clearLog();
  const Outcome dry = run({"sync", "--dry-run", "--settings", school.ini});
  EXPECT_EQ(0, dry.status) << dry.err;
  EXPECT_EQ(before, checksums(school));
  EXPECT_NE(std::string::npos, dry.err.find("náhled: zmeny: ")) << dry.err;
  EXPECT_NE(std::string::npos, dry.err.find("náhled: novi-stravnici: ")) << dry.err;
  // Each step says what would have happened, none that it happened.
  for (const char* claim : {"Změny zapsány", "odesílám data", "Přeneseno na server", "hotovo"})
    EXPECT_EQ(std::string::npos, dry.err.find(claim)) << claim << "\n" << dry.err;
  for (const char* preview :
       {"náhled: Změny by se zapsaly do jídelny a na serveru by se označily jako přečtené; protokol je ve složce "
        "náhledu.\n",
        "náhled: noví strávníci - data by se odeslala\n", "náhled: Data by se přenesla na server; nic se nepřeneslo.\n",
        "náhled: konec náhledu, nic se nezapsalo\n"})
    EXPECT_NE(std::string::npos, dry.err.find(preview)) << preview << "\n" << dry.err;
  // Besides reads and the summary table, only the session's copy of the school's row was written.
  for (const std::string& s : lastRunWebStatements(school.web))
    EXPECT_TRUE(onlyReadsOrSessionTables(s) || s.rfind("UPDATE skola SET ", 0) == 0 ||
                s == "CREATE TEMPORARY TABLE skola AS SELECT * FROM skola WHERE ICO='60418273'")
        << s;
  for (const std::string& b : runCanteenStatements(school.canteen)) EXPECT_TRUE(onlyReadsOrSessionTables(b)) << b;

  const std::string webPreview = webPreviewText(preview, {"import", "upload"});
  const std::string canteenPreview =
      utf8FromCp1250(previewText(preview, "import", "canteen") + previewText(preview, "upload", "canteen"));

  school.canteen.clearLog();
  const Outcome real = run({"sync", "--settings", school.ini});
  EXPECT_EQ(0, real.status) << real.err;
  EXPECT_EQ(asPreview(lastRunWebStatements(school.web)), webPreview);
  EXPECT_EQ(maskNow(asPreview(runCanteenStatements(school.canteen))), maskNow(canteenPreview));
}

// A run killed while FreeTDS logs in to the canteen through the program's private configuration leaves that file
// in the state folder; the next start of the program removes it.
TEST_F(Unattended, ConfigurationLeftByAKillDuringTheCanteenLoginGoesAtTheNextStart) {
  School school(work.file("lunvera.ini"));
  SilentServer silent;
  {
    std::ofstream out(school.ini, std::ios::binary | std::ios::trunc);
    out << "[LogONms]\nICO=60418273\nIP=127.0.0.1\nSQLport=" << silent.port()
        << "\nPassword=heslo\nSslMode=REQUIRED\nConnectTimeout=120\n[Web]\nHost=127.0.0.1\nPort=" << school.web.port()
        << "\nUser=" << school.web.user() << "\nPassword=" << school.web.password()
        << "\nDatabase=" << school.web.database() << "\nCompress=no\n";
  }
  const std::string folder = state + "/lunvera";
  auto configs = [&] {
    std::string found;
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored))
      if (it->path().filename().string().rfind("freetds-", 0) == 0) found += it->path().filename().string() + " ";
    return found;
  };
  QProcess first;
  start(first, {"import", "--settings", school.ini}, work.path(), state);
  QElapsedTimer waited;
  waited.start();
  while ((configs().empty() || !silent.waitForConnection(0)) && waited.elapsed() < 60000) QThread::msleep(20);
  ASSERT_NE(configs(), "") << first.readAllStandardError().toStdString();
  first.kill();
  first.waitForFinished(30000);
  const std::string left = configs();
  EXPECT_NE(left.find(".conf "), std::string::npos) << left;

  EXPECT_EQ(0, run({"journal"}).status);
  EXPECT_EQ(configs(), "") << "removed at the next start";
}

TEST_F(Unattended, SecondRunOfTheSchoolRefusesAtOnceWhileTheFirstCompletes) {
  School school(work.file("lunvera.ini"));
  // The test holds the unread changes, so the first import waits inside its run for as long as the test wants.
  school.web.exec("START TRANSACTION");
  school.web.exec("SELECT * FROM zmeny FOR UPDATE");
  QProcess first;
  start(first, {"import", "--settings", "lunvera.ini"}, work.path(), state);
  QElapsedTimer waited;
  waited.start();
  // A statement of the program's web connection has been running for half a second: it waits for the test's lock.
  auto firstWaits = [&] {
    return school.web.query(
               "SELECT COUNT(*) FROM information_schema.processlist WHERE command='Query' AND "
               "time_ms > 500 AND user='" +
               school.web.user() + "' AND db='" + school.web.database() + "'") == "1\n";
  };
  while (!firstWaits() && waited.elapsed() < 60000) QThread::msleep(50);
  ASSERT_TRUE(firstWaits()) << first.readAllStandardError().toStdString();

  // The second run is the school's too, through a settings file of its own in another folder (a timer's).
  ScopedWorkDir timerDir;
  const std::string timerIni = timerDir.file("casovac.ini");
  std::filesystem::copy_file(school.ini, timerIni);
  const std::string lockMessage = "Přenos školy 60418273 do webové databáze „" + school.web.database() +
                                  "“ na 127.0.0.1:" + std::to_string(school.web.port()) +
                                  " už běží jinde. Počkejte, až skončí, a spusťte ho znovu.\n";
  QElapsedTimer second;
  second.start();
  const Outcome secondImport = lunvera({"import", "--settings", timerIni}, timerDir.path(), state);
  // Refused without waiting for the first: that one still waits inside its run for the test's lock.
  EXPECT_TRUE(firstWaits());
  EXPECT_LT(second.elapsed(), 60000);
  EXPECT_EQ(1, secondImport.status);
  EXPECT_EQ(lockMessage, secondImport.err);

  // The window refuses the same way.
  static std::string shown;
  shown.clear();
  setErrorBoxHandler([](const std::string& text) { shown = text; });
  {
    TForm1 form(timerIni);
    form.FormShow();
    form.Button1Click(form.Button1);
  }
  setErrorBoxHandler(nullptr);
  EXPECT_EQ(lockMessage, utf8FromCp1250(shown) + "\n");

  school.web.exec("COMMIT");
  const Outcome firstRun = finish(first);
  EXPECT_EQ(0, firstRun.status) << firstRun.err;
  EXPECT_EQ("0\n", school.web.query("SELECT COUNT(*) FROM zmeny WHERE precteno IS NULL AND ICO='60418273'"));
  EXPECT_EQ("n\n25\n", school.canteen.query("SELECT COUNT(*) AS n FROM dba.kqzmeny")) << "each change once";
}

// Another computer of the school (a state folder of its own) that reaches the same web server under another host
// name, with a settings file of its own: its import, and its upload, are refused at once while the first runs,
// and nothing reaches either database twice.
TEST_F(Unattended, RunOfTheSchoolUnderAnotherHostNameOnAnotherComputerRefusesAtOnce) {
  School school(work.file("lunvera.ini"));
  ScopedWorkDir other;
  const std::string otherIni = other.file("lunvera.ini");
  {
    std::string text = readFile(school.ini);
    text.replace(text.find("Host=127.0.0.1"), 14, "Host=127.1");
    std::ofstream(otherIni, std::ios::binary) << text;
  }
  const std::string otherState = other.file("state");
  // The web server shows the session that holds the lock: the first run's, waiting on a statement.
  const std::string refused = "Přenos školy 60418273 do webové databáze „" + school.web.database() +
                              "“ na 127.1:" + std::to_string(school.web.port()) +
                              " už běží jinde. Zámek školy drží spojení z počítače 127.0.0.1, které právě provádí "
                              "příkaz. Počkejte, až přenos skončí, a spusťte ho znovu.\n";
  auto firstWaits = [&] {
    return school.web.query(
               "SELECT COUNT(*) FROM information_schema.processlist WHERE command='Query' AND "
               "time_ms > 500 AND user='" +
               school.web.user() + "' AND db='" + school.web.database() + "'") == "1\n";
  };
  // The test holds the rows the first run writes first, so that it waits inside its run.
  const struct {
    const char* operation;
    const char* heldRows;
  } runs[] = {{"import", "SELECT * FROM zmeny FOR UPDATE"}, {"upload", "SELECT * FROM zaci FOR UPDATE"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.operation);
    school.web.exec("START TRANSACTION");
    school.web.exec(r.heldRows);
    QProcess first;
    start(first, {r.operation, "--settings", "lunvera.ini"}, work.path(), state);
    QElapsedTimer waited;
    waited.start();
    while (!firstWaits() && waited.elapsed() < 60000) QThread::msleep(50);
    ASSERT_TRUE(firstWaits()) << first.readAllStandardError().toStdString();

    const Outcome second = lunvera({r.operation, "--settings", otherIni}, other.path(), otherState);
    EXPECT_TRUE(firstWaits()) << "refused without waiting for the first";
    EXPECT_EQ(1, second.status);
    EXPECT_EQ(refused, second.err);

    school.web.exec("COMMIT");
    const Outcome firstRun = finish(first);
    EXPECT_EQ(0, firstRun.status) << firstRun.err;
  }
  EXPECT_EQ("n\n25\n", school.canteen.query("SELECT COUNT(*) AS n FROM dba.kqzmeny")) << "each change once";
  EXPECT_EQ("0\n", school.web.query("SELECT COUNT(*) - COUNT(DISTINCT ID) FROM zaci WHERE ICO='60418273'"))
      << "each diner once";
  EXPECT_NE("0\n", school.web.query("SELECT COUNT(*) FROM zaci WHERE ICO='60418273'"));
}

TEST_F(Unattended, JournalOfAGoodAndAFailedRunHoldsNoSecret) {
  School school(work.file("lunvera.ini"),
                "\nINSERT INTO dba.kqzaci (ident,id,jmeno,trida,skupina,heslo,PRECTENO,DATCAS) VALUES "
                "(9002,9002,'Další Jan','1.A','ZŠ 1-4','HesloDalsiho',NULL,'2015-12-20')\nGO\n");
  // The web refuses the new diner with an error in the form of MySQL's syntax errors, which quote the statement
  // from the failing point on: the diner's password with it.
  school.web.exec(
      "CREATE TRIGGER zaci_odmitnuti BEFORE INSERT ON zaci FOR EACH ROW BEGIN DECLARE m VARCHAR(300); "
      "IF NEW.ID = 9002 THEN SET m = CONCAT('You have an error in your SQL syntax; check the manual "
      "that corresponds to your MariaDB server version for the right syntax to use near ''', NEW.HESLO, "
      "''' at line 3'); SIGNAL SQLSTATE '42000' SET MESSAGE_TEXT = m; END IF; END");
  EXPECT_EQ(0, run({"import", "--settings", school.ini}).status);
  const Outcome failed = run({"upload", "--settings", school.ini});
  EXPECT_EQ(1, failed.status);
  // Standard error goes to the system's log under a scheduler: it is cleaned the same way.
  EXPECT_NE(std::string::npos, failed.err.find("near '...' at line")) << failed.err;
  EXPECT_EQ(std::string::npos, failed.err.find("HesloDalsiho")) << failed.err;

  const std::string journal = readFile(state + "/lunvera/journal.tsv");
  for (const std::string& secret :
       {school.web.password(), school.canteen.password(), std::string("HesloLomitka"), std::string("HesloDalsiho")})
    EXPECT_EQ(std::string::npos, journal.find(secret)) << secret;
  struct stat st {};
  ASSERT_EQ(0, ::stat((state + "/lunvera/journal.tsv").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  ASSERT_EQ(0, ::stat((state + "/lunvera").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);

  const Outcome table = run({"journal", "--last", "2"});
  EXPECT_EQ(0, table.status);
  // The run's times masked: the start as "<now>", the end (a time of day) as "<time>", the protocol's dated copy
  // in the working folder as "<copy>" (on the label's line, whether or not its path was wrapped). The error stands
  // once, under the stage that failed, wrapped to the console's width.
  static const std::regex timeOfDay(R"(\b\d\d:\d\d:\d\d\b)");
  const std::regex copy(work.file("protokoly/izmeny-") + R"(\d{4}-\d\d-\d\d-\d{6}\.txt)");
  EXPECT_EQ(
      "začátek              konec     ICO       operace           řádků  výsledek\n"
      "<now>  <time>  60418273  import               25  hotovo\n"
      "<now>  <time>              protokol            0  hotovo\n"
      "<now>  <time>              zmeny              25  hotovo\n"
      "    kopie protokolu: <copy>\n"
      "<now>  <time>  60418273  upload               13  chyba\n"
      "<now>  <time>              kontrola            0  hotovo\n"
      "<now>  <time>              novi-stravnici     13  chyba\n"
      "    SQL Error: You have an error in your SQL syntax; check the manual that\n"
      "    corresponds to your MariaDB server version for the right syntax to use near\n"
      "    '...' at line 3 Odesílání skončilo v první etapě „noví strávníci“: žádná\n"
      "    etapa se nedokončila, příští odeslání dat začne znovu od ní.\n",
      std::regex_replace(
          std::regex_replace(std::regex_replace(maskNow(table.out), timeOfDay, "<time>"), copy, "<copy>"),
          std::regex(R"(kopie protokolu:\s+<copy>)"), "kopie protokolu: <copy>"));
}
