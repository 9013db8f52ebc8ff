// The error box's Czech hint under the error's own message: which database, host and port and which keys of the
// settings file for database errors met on a real server (or a port where none listens); the folder or the file
// for file errors; nothing for errors that say it all. Texts compared whole.
#include "app/run/error_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/run/program_settings.h"
#include "app/window/error_box.h"
#include "base/cp1250.h"
#include "base/settings_file.h"
#include "base/whole_file.h"
#include "db/canteen_connection.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/trace_file.h"
#include "db/web_connection.h"
#include "support/closed_port.h"
#include "support/error_of.h"
#include "support/scoped_work_dir.h"
#include "support/silent_server.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

// The path is given in UTF-8, while the texts are converted from CP1250 before comparing. So every
// expected text that shows this path proves the hint carries it in CP1250. The accented letters
// and the blank make a wrong conversion, or a cut at a space, visible.
const std::string kSettings = "/opt/školní jídelna/lunvera.ini";  // as the operating system gives it: UTF-8

// The message and the hint of the AppError `action` throws, in UTF-8, joined by a line break.
std::string messageAndHint(const std::function<void()>& action) {
  // Only AppError is caught; any other exception escapes and fails the test, and an action that
  // returns gives "(no error)". An empty hint leaves the message followed by a bare line break, as
  // NoneWhereTheMessageSaysItAll expects.
  try {
    action();
  } catch (const AppError& e) {
    return utf8FromCp1250(e.message()) + "\n" + utf8FromCp1250(errorHint(e, kSettings));
  }
  return "(no error)";
}

// The box's text for the AppError `action` throws, in UTF-8: the Czech headline, the driver's message and the hint,
// each on its own line.
std::string boxText(const std::function<void()>& action) {
  try {
    action();
  } catch (const AppError& e) {
    // Unlike messageAndHint, this puts the headline from errorHeadline in front, and errorBoxText
    // joins the three parts, so one string shows how the box will read.
    return utf8FromCp1250(errorBoxText(e.message(), errorHint(e, kSettings), errorHeadline(e)));
  }
  return "(no error)";
}

// The box without its second line, the driver's own text (its wording depends on the library's version).
std::string withoutDriverText(const std::string& box) {
  // The text between the first two line breaks is cut out: for a box of the lines A, B and C it
  // returns A, a line holding only an ellipsis, and C. Callers apply it only when the expected
  // text holds that ellipsis line.
  const std::size_t first = box.find('\n'), second = box.find('\n', first + 1);
  return box.substr(0, first) + "\n…\n" + box.substr(second + 1);
}

// Shared by the nothing-listens and unknown-host cases: the connection failed before any answer
// came, so the hint points at Host and Port first.
const std::string kWebUnreachableHint =
    "Zkontrolujte adresu serveru: klíče Host a Port v oddílu [Web] souboru nastavení\n/opt/školní jídelna/lunvera.ini\n"
    "Je-li správná, server neběží nebo k němu nevede spojení: zkuste to později, nebo se obraťte na správce "
    "webového serveru (poskytovatele služby).";
// A silent server: what to check first, then which limit to raise.
const std::string kWebStatementTimeoutHint =
    "Zkontrolujte nejprve, že server běží a že k němu z tohoto počítače vede spojení, potom to zkuste znovu. "
    "Odpovídá-li server jen pomalu (mnoho dat, pomalá linka, jiná práce serveru), prodlužte limit klíčem "
    "StatementTimeout v oddílu [Web] souboru nastavení\n/opt/školní jídelna/lunvera.ini\nnepomůže-li to, obraťte "
    "se na správce webového serveru (poskytovatele služby).";
// Builds the hint for a server that accepts the connection but never answers within
// ConnectTimeout. The web and canteen versions differ only in the address keys, the section and
// whom to turn to.
std::string connectTimeoutHint(const std::string& address, const std::string& section, const std::string& admin) {
  return "Zkontrolujte nejprve, že server běží a že k němu z tohoto počítače vede spojení, a jeho adresu: klíče " +
         address + " v oddílu " + section +
         " souboru nastavení\n/opt/školní jídelna/lunvera.ini\nPotom to zkuste znovu. Odpovídá-li server jen pomalu "
         "(pomalá linka), prodlužte limit klíčem ConnectTimeout v oddílu " +
         section + "; nepomůže-li to, obraťte se na " + admin + ".";
}
// Used only after a refused statement. It ends in a blank because each statement case appends the
// sentence naming whom to send the error to.
const std::string kLeftBehind =
    "Co zůstalo: příjem změn předá jídelně všechny změny, nebo žádnou, a na internetu je označí jako přečtené až "
    "potom; odesílání ponechá hotové etapy na internetu a etapu s chybou odešle příště znovu; nastavení se nezapíše. ";

// Each cause made to happen on the real web server (or where none listens): the headline says what happened,
// the driver's text stays as the detail, the hint says what to do.
TEST(ErrorHint, WebDatabaseByCause) {
  // WebDb is the web server the cases connect to, and SilentServer a port that accepts connections
  // and stays silent. where is the quoted database name with the host and port, as the headline
  // gives them.
  WebDb db;
  SilentServer silent;
  const std::string where = "„" + db.database() + "“ na 127.0.0.1:" + std::to_string(db.port());
  struct Case {
    const char* name;
    std::function<void(WebSettings&)> change;
    const char* statement;
    std::string box;  // "…" for the driver's text where its wording is not fixed
  } cases[] = {
      {"statement", [](WebSettings&) {}, "select * from chybi",
       "Webová databáze " + where + " odmítla provést příkaz.\nSQL Error: Table '" + db.database() +
           ".chybi' doesn't exist.\n" + kLeftBehind +
           "Pošlete text chyby správci webové databáze (poskytovateli služby)."},
      {"login refused", [](WebSettings& s) { s.password = "spatne"; }, "select 1",
       "Webová databáze " + where +
           " odmítla přihlášení.\nSQL Error: Access denied for user 'dazedivEZE'@'127.0.0.1' (using password: YES)\n"
           "Zkontrolujte přihlašovací údaje: klíče User, Password a Database v oddílu [Web] souboru nastavení\n"
           "/opt/školní jídelna/lunvera.ini"},
      {"nothing listens", [](WebSettings& s) { s.port = static_cast<int>(closedPort()); }, "select 1",
       "Webová databáze „" + db.database() +
           "“ na 127.0.0.1:PORT není dostupná: spojení se nepodařilo navázat "
           "nebo se přerušilo.\n…\n" +
           kWebUnreachableHint},
      {"unknown host", [](WebSettings& s) { s.host = "nowhere.invalid"; }, "select 1",
       "Webová databáze „" + db.database() + "“ na nowhere.invalid:" + std::to_string(db.port()) +
           " není dostupná: spojení se nepodařilo navázat nebo se přerušilo.\n…\n" + kWebUnreachableHint},
      {"no answer", [](WebSettings& s) { s.statementTimeout = 1; }, "select sleep(10)",
       "Webová databáze " + where + " neodpověděla do 1 s.\n…\n" + kWebStatementTimeoutHint},
      {"server without TLS where TLS is required", [](WebSettings& s) { s.sslMode = SslMode::Required; }, "select 1",
       "Webová databáze " + where +
           " odmítla zabezpečené připojení.\nSQL Error: TLS/SSL error: SSL is required, but the server does not "
           "support it.\nZabezpečené připojení k webové databázi " +
           where +
           " se nezdařilo (server nenabízí TLS nebo jeho certifikát nelze ověřit): zkontrolujte klíče SslMode, SslCa "
           "a Host v oddílu [Web] souboru nastavení\n/opt/školní jídelna/lunvera.ini"},
      {"never greets",
       [&](WebSettings& s) {
         // Pointing at the silent server with a one-second ConnectTimeout gives the "neodpověděla
         // do 1 s" headline together with the connect-timeout hint.
         s.port = silent.port();
         s.connectTimeout = 1;
       },
       "select 1",
       "Webová databáze „" + db.database() + "“ na 127.0.0.1:" + std::to_string(silent.port()) +
           " neodpověděla do 1 s.\n…\n" +
           connectTimeoutHint("Host a Port", "[Web]", "správce webového serveru (poskytovatele služby)")},
  };
  // Each case starts from the server's own settings, applies its one change and opens a fresh
  // connection, so the cases cannot affect each other. The no-answer case differs from
  // never-greets: it times out under StatementTimeout on select sleep(10), which gives the other
  // hint.
  for (const Case& c : cases) {
    WebSettings s = db.settings();
    c.change(s);
    WebConnection web(s);
    std::string box = boxText([&] {
      Query q("ZQuery1", web);
      q.addSql(c.statement);
      q.open();
    });
    // The driver's own wording is dropped only where the expected text marks it. Everywhere else
    // the box is compared whole.
    if (c.box.find("\n…\n") != std::string::npos) box = withoutDriverText(box);
    const std::string port = ":" + std::to_string(s.port);
    // The port closedPort() returns is not known in advance, so the first occurrence of the
    // changed s.port in the box is replaced by :PORT before comparing.
    if (c.box.find(":PORT") != std::string::npos) box.replace(box.find(port), port.size(), ":PORT");
    EXPECT_EQ(box, c.box) << c.name;
  }
}

TEST(ErrorHint, CanteenDatabaseByCause) {
  // TdsServer answers as the canteen database on a local port. Its settings supply the database
  // name and the port that where shows.
  TdsServer server;
  SilentServer silent;
  const std::string where = "„TORAS_RADAZAD_BRELO“ na 127.0.0.1:" + std::to_string(server.port());
  // The canteen's hint names its own keys, IP and SQLport in [LogONms], and its own administrator,
  // but otherwise reads like the web's.
  const std::string unreachableHint =
      "Zkontrolujte adresu serveru: klíče IP a SQLport v oddílu [LogONms] souboru nastavení\n/opt/školní jídelna/"
      "lunvera.ini\nJe-li správná, server neběží nebo k němu nevede spojení: zkuste to později, nebo se obraťte na "
      "správce serveru "
      "jídelny.";
  struct Case {
    const char* name;
    std::function<void(CanteenSettings&)> change;
    std::string box;
  } cases[] = {
      {"statement", [](CanteenSettings&) {},
       "Databáze jídelny " + where +
           " odmítla provést příkaz.\nGeneral SQL Server error: Check messages from the SQL Server  \rInvalid object "
           "name 'dba.chybi'. \r\n" +
           kLeftBehind + "Pošlete text chyby správci databáze jídelny (dodavateli programu jídelny)."},
      {"login refused", [](CanteenSettings& s) { s.password = "spatne"; },
       "Databáze jídelny " + where +
           " odmítla přihlášení.\nGeneral SQL Server error: Check messages from the SQL Server  \rAdaptive Server "
           "connection failed (127.0.0.1)  \rLogin failed for user 'sa'. \r\nZkontrolujte přihlašovací údaje: klíče "
           "User, Password a Database v oddílu [LogONms] souboru nastavení\n/opt/školní jídelna/lunvera.ini"},
      {"nothing listens", [](CanteenSettings& s) { s.port = 1; },
       "Databáze jídelny „TORAS_RADAZAD_BRELO“ na 127.0.0.1:1 není dostupná: spojení se nepodařilo navázat nebo "
       "se přerušilo.\nUnable to connect: Adaptive Server is unavailable or does not exist (127.0.0.1) Connection "
       "refused \r\n" +
           unreachableHint},
      {"never answers the login",
       [&](CanteenSettings& s) {
         // As for the web, the silent port with a one-second ConnectTimeout yields the timeout
         // headline and the connect-timeout hint, here with the canteen's keys.
         s.port = silent.port();
         s.connectTimeout = 1;
       },
       "Databáze jídelny „TORAS_RADAZAD_BRELO“ na 127.0.0.1:" + std::to_string(silent.port()) +
           " neodpověděla do 1 s.\n…\n" + connectTimeoutHint("IP a SQLport", "[LogONms]", "správce serveru jídelny")},
      {"server without encryption where it is required", [](CanteenSettings& s) { s.sslMode = SslMode::Required; },
       "Databáze jídelny " + where + " odmítla zabezpečené připojení.\nAdaptive Server connection failed (127.0.0.1:" +
           std::to_string(server.port()) + ")  \r\nZabezpečené připojení k databázi jídelny " + where +
           " se nezdařilo (server nenabízí šifrování nebo jeho certifikát nelze ověřit): zkontrolujte klíče SslMode, "
           "SslCa a IP v oddílu [LogONms] souboru nastavení\n/opt/školní jídelna/lunvera.ini"},
  };
  // Every case runs the same select on dba.chybi, so the statement case fails on the missing
  // object. The nothing-listens case uses the fixed port 1, so no port needs replacing here.
  for (const Case& c : cases) {
    CanteenSettings s = server.settings();
    c.change(s);
    CanteenConnection canteen(s);
    std::string box = boxText([&] {
      Query q("ZQuery22", canteen);
      q.addSql("select * from dba.chybi");
      q.open();
    });
    if (c.box.find("\n…\n") != std::string::npos) box = withoutDriverText(box);
    EXPECT_EQ(box, c.box) << c.name;
  }
}

// A folder named like the trace file makes saveLines fail with "Is a directory". The hint for a
// file that cannot be created names its folder, dir.path(), while the hint for one that cannot be
// read names the file's full path.
TEST(ErrorHint, Files) {
  ScopedWorkDir dir;
  std::filesystem::create_directory(dir.file("a1z12.txt"));  // a folder where the trace file should go
  EXPECT_EQ(messageAndHint([] { saveLines({"x"}, "a1z12.txt"); }),
            "Cannot create file \"a1z12.txt\". Is a directory\n"
            "Složka\n" +
                dir.path() + "\nmusí existovat a program do ní musí smět zapisovat.");
  EXPECT_EQ(messageAndHint([] { loadLines("chybi.txt"); }),
            "Cannot open file \"chybi.txt\". No such file or directory\n"
            "Soubor\n" +
                dir.path() + "/chybi.txt\nnelze číst: zkontrolujte, že existuje a program ho smí číst.");
}

TEST(ErrorHint, NoneWhereTheMessageSaysItAll) {
  // Neither a list-index error nor a settings error gets a hint: the result is the message
  // followed by an empty second line.
  EXPECT_EQ(messageAndHint([] { throw AppError::listIndex(1); }), "List index out of bounds (1)\n");
  EXPECT_EQ(messageAndHint([] { throw AppError::settings(cz("Chybí heslo.")); }), "Chybí heslo.\n");
}

// The box shows the message (with its full stop) and the hint on the next line; the guard adds the hint.
TEST(ErrorHint, ErrorBoxShowsTheMessageThenTheHint) {
  // guarded runs each action and shows its AppError in an error box, and ErrorBoxRecorder collects
  // the texts. The first box shows the message with a full stop added and the hint beneath it. The
  // second shows the message alone, with no stop added.
  ScopedWorkDir dir;
  std::filesystem::create_directory(dir.file("a.txt"));
  ErrorBoxRecorder errorBoxes;
  guarded(nullptr, kSettings, [] { saveLines({"x"}, "a.txt"); });
  guarded(nullptr, kSettings, [] { throw AppError::listIndex(1); });
  EXPECT_EQ(errorBoxes.shown(),
            (std::vector<std::string>{cz("Cannot create file \"a.txt\". Is a directory.\nSložka\n") + dir.path() +
                                          cz("\nmusí existovat a program do ní musí smět zapisovat."),
                                      "List index out of bounds (1)"}));
}

// What is missing or wrong in the settings file is said before any connection is tried.
TEST(ErrorHint, SettingsCheckedBeforeAnyConnection) {
  // Every case copies this complete set and changes only the ICO and the two password flags, so
  // each error traces back to one setting.
  ProgramSettings complete;
  complete.path = kSettings;
  complete.schoolIco = "60418273";
  struct Case {
    const char* name;
    std::string ico;
    // web and canteen say which databases the operation needs. A missing password is refused only
    // for a database in use, but the ICO is checked even when neither is used, as the nine-digit
    // case shows.
    bool webPasswordMissing, canteenPasswordMissing, web, canteen;
    std::string error;  // UTF-8; "" for none
  } cases[] = {
      {"complete", "60418273", false, false, true, true, ""},
      {"another school", "12345679", false, false, true, true, ""},
      {"ICO with a wrong check digit", "12345678", false, false, true, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nnení „12345678“ platné IČO: nesouhlasí jeho poslední, "
       "kontrolní číslice (klíč ICO v oddílu [LogONms]). Opište IČO školy znovu, například z obchodního rejstříku."},
      {"ICO still the placeholder", "DOPLNTE-ICO", false, false, false, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nchybí IČO školy: v klíči ICO v oddílu [LogONms] je "
       "ještě DOPLNTE-ICO."},
      {"ICO empty", "", false, false, true, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nchybí IČO školy: klíč ICO v oddílu [LogONms] je "
       "prázdný."},
      {"ICO of seven digits", "6041827", false, false, true, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmusí být IČO školy (klíč ICO v oddílu [LogONms]) přesně "
       "osm číslic, ne „6041827“."},
      {"ICO of nine digits", "604182731", false, false, false, false,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmusí být IČO školy (klíč ICO v oddílu [LogONms]) přesně "
       "osm číslic, ne „604182731“."},
      {"ICO with a quote", "6041827'", false, false, true, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmusí být IČO školy (klíč ICO v oddílu [LogONms]) přesně "
       "osm číslic, ne „6041827'“."},
      {"web password missing", "60418273", true, false, true, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nchybí heslo k webové databázi: klíč Password v oddílu "
       "[Web]."},
      {"canteen password missing", "60418273", false, true, true, true,
       "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nchybí heslo k databázi jídelny: klíč Password v oddílu "
       "[LogONms]."},
      {"canteen password missing, web only", "60418273", false, true, true, false, ""},
  };
  // An empty expected error means requireSettings must return. When it throws, the hint must be
  // empty, because each of these messages already names the file and the key. 12345678 and
  // 12345679 differ only in the last digit, and only the second passes the check digit.
  for (const auto& c : cases) {
    ProgramSettings s = complete;
    s.schoolIco = cz(c.ico);
    s.webPasswordMissing = c.webPasswordMissing;
    s.canteenPasswordMissing = c.canteenPasswordMissing;
    std::string error;
    try {
      requireSettings(s, c.web, c.canteen);
    } catch (const AppError& e) {
      error = utf8FromCp1250(e.message());
      EXPECT_EQ(errorHint(e, kSettings), "") << c.name;
    }
    EXPECT_EQ(error, c.error) << c.name;
  }
  // A TLS mode the program does not know stops what uses the web database, and only that.
  ProgramSettings unknownMode = complete;
  // A non-empty webSslModeInvalid holds the value as written. It stops only operations that use
  // the web database; the canteen-only call returns without error.
  unknownMode.webSslModeInvalid = "VERIFY";
  EXPECT_EQ(messageAndHint([&] { requireSettings(unknownMode, true, false); }),
            "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmá klíč SslMode v oddílu [Web] neznámou hodnotu "
            "„VERIFY“: platí DISABLED, PREFERRED, "
            "REQUIRED, VERIFY_CA nebo VERIFY_IDENTITY.\n");
  EXPECT_EQ(messageAndHint([&] { requireSettings(unknownMode, false, true); }), "(no error)");
  // Without a file, whatever uses a database is refused naming the file.
  ProgramSettings noFile = complete;
  noFile.fileMissing = true;
  // Both single-database combinations are refused with the same text naming the file. ADD_FAILURE
  // records the case where no error comes.
  for (const auto& [web, canteen] : {std::pair{true, false}, std::pair{false, true}}) {
    try {
      requireSettings(noFile, web, canteen);
      ADD_FAILURE() << "no error without a file";
    } catch (const AppError& e) {
      EXPECT_EQ(utf8FromCp1250(e.message()), "Soubor nastavení\n/opt/školní jídelna/lunvera.ini\nneexistuje.");
    }
  }
  // The canteen's mode likewise stops only what uses the canteen database.
  ProgramSettings unknownCanteenMode = complete;
  unknownCanteenMode.canteenSslModeInvalid = "ON";
  EXPECT_EQ(messageAndHint([&] { requireSettings(unknownCanteenMode, false, true); }),
            "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmá klíč SslMode v oddílu [LogONms] neznámou "
            "hodnotu „ON“: platí DISABLED, PREFERRED, REQUIRED, VERIFY_CA nebo VERIFY_IDENTITY.\n");
  EXPECT_EQ(messageAndHint([&] { requireSettings(unknownCanteenMode, true, false); }), "(no error)");
  // The canteen's host and port reach FreeTDS's configuration: no name or address, or no port, stops what uses the
  // canteen database, naming the key.
  ProgramSettings badHost = complete;
  // Blanks, a semicolon and an equals sign make this value neither a name nor an address, and the
  // web-only call is not affected.
  badHost.canteen.host = "server;dump file = x";
  EXPECT_EQ(messageAndHint([&] { requireSettings(badHost, false, true); }),
            "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmá klíč IP v oddílu [LogONms] neplatnou hodnotu "
            "„server;dump file = x“: platí název počítače, adresa IPv4 nebo adresa IPv6.\n");
  EXPECT_EQ(messageAndHint([&] { requireSettings(badHost, true, false); }), "(no error)");
  ProgramSettings badPort = complete;
  // 70000 is above the highest port, 65535. Here both databases are asked for, and the message
  // gives the allowed range starting at 1.
  badPort.canteen.port = 70000;
  EXPECT_EQ(messageAndHint([&] { requireSettings(badPort, true, true); }),
            "V souboru nastavení\n/opt/školní jídelna/lunvera.ini\nmá klíč SQLport v oddílu [LogONms] neplatnou "
            "hodnotu „70000“: platí číslo od 1 do 65535.\n");
}

// The canteen's TLS keys as the file holds them; an unknown mode takes the strictest until refused.
TEST(ErrorHint, CanteenTlsKeysReadFromTheFile) {
  // An empty file gives PREFERRED. Blanks around the value are dropped and case is ignored, so "
  // verify_ca " reads as VERIFY_CA. A SslMode under [Web] leaves the canteen's mode alone, and the
  // unknown value ON becomes VERIFY_IDENTITY and is kept as written.
  ScopedWorkDir dir;
  const struct {
    const char* content;
    const char* rendered;  // SslMode|SslCa|SslMode as written if unknown
  } cases[] = {
      {"", "PREFERRED||"},
      {"[LogONms]\nSslMode= verify_ca \nSslCa=/etc/lunvera/jidelna-ca.pem\n", "VERIFY_CA|/etc/lunvera/jidelna-ca.pem|"},
      {"[LogONms]\nSslMode=disabled\n[Web]\nSslMode=REQUIRED\n", "DISABLED||"},
      {"[LogONms]\nSslMode=ON\n", "VERIFY_IDENTITY||ON"},
  };
  int k = 0;
  for (const auto& c : cases) {
    // Each case writes its own numbered file, tls0.ini, tls1.ini and so on, so no case reads
    // another's content.
    const std::string path = dir.file("tls" + std::to_string(k++) + ".ini");
    // The temporary ofstream is destroyed at the end of the statement, which closes the file
    // before it is read.
    std::ofstream(path, std::ios::binary) << c.content;
    const ProgramSettings s = readProgramSettings(SettingsFile(path));
    EXPECT_EQ(std::string(sslModeText(s.canteen.sslMode)) + "|" + s.canteen.sslCa + "|" + s.canteenSslModeInvalid,
              c.rendered)
        << c.content;
  }
}

// The ICO and the passwords as the file holds them: no ICO when the key is missing (no school is built in), an
// empty password taken as meant.
TEST(ErrorHint, SettingsReadFromTheFile) {
  ScopedWorkDir dir;
  struct Case {
    const char* name;
    const char* content;
    const char* rendered;  // ICO|web password missing|canteen password missing|SslMode|SslMode as written if unknown
  } cases[] = {
      {"no file", nullptr, "|missing|missing|PREFERRED|"},
      {"ICO and both passwords", "[LogONms]\nICO= 12345678 \nPassword=a\n[Web]\nPassword=b\n",
       "12345678|-|-|PREFERRED|"},
      {"empty passwords", "[LogONms]\nPassword=\n[Web]\nPassword=\n", "|-|-|PREFERRED|"},
      {"quoted ICO, web password only", "[LogONms]\nICO=\"87654321\"\n[Web]\nPassword=b\n",
       "87654321|-|missing|PREFERRED|"},
      {"empty ICO", "[LogONms]\nICO=\n", "|missing|missing|PREFERRED|"},
      {"ICO as shipped", "[LogONms]\nICO=DOPLNTE-ICO\n", "DOPLNTE-ICO|missing|missing|PREFERRED|"},
      {"passwords as the shipped file has them", "[LogONms]\nPassword=DOPLNTE-HESLO\n[Web]\nPassword= DOPLNTE-HESLO \n",
       "|missing|missing|PREFERRED|"},
      {"canteen password as shipped", "[logonms]\npassword=\"DOPLNTE-HESLO\"\n[Web]\nPassword=DOPLNTE-HESLO2\n",
       "|-|missing|PREFERRED|"},
      {"verified TLS", "[Web]\nSslMode= verify_identity \n", "|missing|missing|VERIFY_IDENTITY|"},
      {"unknown TLS mode: the strictest until refused", "[Web]\nSslMode=VERIFY\n",
       "|missing|missing|VERIFY_IDENTITY|VERIFY"},
  };
  // Quotes and surrounding blanks are removed from values, and section and key names match
  // regardless of case. A placeholder password counts as missing even with blanks or quotes around
  // it, while DOPLNTE-HESLO2 counts as given. The ICO placeholder is kept as written, so
  // requireSettings can refuse it later.
  for (const auto& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".ini");
    // A null content writes no file, so fileMissing must hold in that case and only in that case.
    if (c.content) std::ofstream(path, std::ios::binary) << c.content;
    const ProgramSettings s = readProgramSettings(SettingsFile(path));
    // s.path keeps the path exactly as passed in, whether or not the file exists.
    EXPECT_EQ(s.path, path) << c.name;
    EXPECT_EQ(s.fileMissing, c.content == nullptr) << c.name;
    EXPECT_EQ(s.schoolIco + "|" + (s.webPasswordMissing ? "missing" : "-") + "|" +
                  (s.canteenPasswordMissing ? "missing" : "-") + "|" + sslModeText(s.web.sslMode) + "|" +
                  s.webSslModeInvalid,
              c.rendered)
        << c.name;
  }
}

}  // namespace
