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
#include "db/connection.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/trace_file.h"
#include "support/closed_port.h"
#include "support/error_of.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

const std::string kSettings = "/opt/školní jídelna/lunvera.ini";  // as the operating system gives it: UTF-8

// The message and the hint of the AppError `action` throws, in UTF-8, joined by a line break.
std::string messageAndHint(const std::function<void()>& action) {
  try {
    action();
  } catch (const AppError& e) {
    return utf8FromCp1250(e.message()) + "\n" + utf8FromCp1250(errorHint(e, kSettings));
  }
  return "(no error)";
}

std::string query(Connection& connection, const std::string& sql) {
  return messageAndHint([&] {
    Query q("ZQuery1", connection);
    q.addSql(sql);
    q.open();
  });
}

TEST(ErrorHint, WebDatabase) {
  WebDb db;
  const std::string where = "„" + db.database() + "“ na 127.0.0.1:" + std::to_string(db.port());
  WebConnection web(db.settings());
  EXPECT_EQ(query(web, "select * from chybi"),
            "SQL Error: Table '" + db.database() +
                ".chybi' doesn't exist\n"
                "Chybu ohlásila webová databáze " +
                where + " (klíče Host, Port a Database v oddílu [Web] souboru /opt/školní jídelna/lunvera.ini).");
  // A script's failing statement names the same database.
  ScriptRunner script("ZSQLProcessor1", web);
  script.add("START TRANSACTION;");
  script.add("delete from chybi;");
  EXPECT_EQ(messageAndHint([&] { script.execute(); }),
            "SQL Error: Table '" + db.database() +
                ".chybi' doesn't exist\n"
                "Chybu ohlásila webová databáze " +
                where + " (klíče Host, Port a Database v oddílu [Web] souboru /opt/školní jídelna/lunvera.ini).");

  WebSettings wrong = db.settings();
  wrong.password = "spatne";
  WebConnection refused(wrong);
  EXPECT_EQ(query(refused, "select 1"),
            "SQL Error: Access denied for user 'dazedivEZE'@'127.0.0.1' (using password: YES)\n"
            "Připojení k webové databázi " +
                where +
                " se nezdařilo: zkontrolujte klíče Host, Port, User, Password a Database v oddílu [Web] souboru "
                "/opt/školní jídelna/lunvera.ini.");

  // A server refused for its TLS names the TLS keys.
  WebSettings clearOnly = db.settings();
  clearOnly.sslMode = SslMode::Required;
  WebConnection unencrypted(clearOnly);
  EXPECT_EQ(query(unencrypted, "select 1"),
            "SQL Error: TLS/SSL error: SSL is required, but the server does not support it\n"
            "Zabezpečené připojení k webové databázi " +
                where +
                " se nezdařilo (server nenabízí TLS nebo jeho certifikát nelze ověřit): zkontrolujte klíče SslMode, "
                "SslCa a Host v oddílu [Web] souboru /opt/školní jídelna/lunvera.ini.");

  WebSettings nowhere = db.settings();
  nowhere.port = static_cast<int>(closedPort());
  WebConnection absent(nowhere);
  const std::string shown = query(absent, "select 1");
  EXPECT_EQ(shown.substr(shown.find('\n') + 1),
            "Připojení k webové databázi „" + db.database() + "“ na 127.0.0.1:" + std::to_string(nowhere.port) +
                " se nezdařilo: zkontrolujte klíče Host, Port, User, Password a Database v oddílu [Web] souboru "
                "/opt/školní jídelna/lunvera.ini.");
}

TEST(ErrorHint, CanteenDatabase) {
  TdsServer server;
  const std::string where = "„TORAS_RADAZAD_BRELO“ na 127.0.0.1:" + std::to_string(server.port());
  CanteenConnection canteen(server.settings());
  EXPECT_EQ(query(canteen, "select * from dba.chybi"),
            "General SQL Server error: Check messages from the SQL Server  \rInvalid object name 'dba.chybi'. \r\n"
            "Chybu ohlásila databáze stravného " +
                where + " (klíče IP, SQLport a Database v oddílu [LogONms] souboru /opt/školní jídelna/lunvera.ini).");

  CanteenSettings nowhere = server.settings();
  nowhere.port = 1;
  CanteenConnection absent(nowhere);
  EXPECT_EQ(query(absent, "select 1"),
            "Unable to connect: Adaptive Server is unavailable or does not exist (127.0.0.1) Connection refused \r\n"
            "Připojení k databázi stravného „TORAS_RADAZAD_BRELO“ na 127.0.0.1:1 se nezdařilo: zkontrolujte klíče "
            "IP, SQLport, User, Password a Database v oddílu [LogONms] souboru /opt/školní jídelna/lunvera.ini.");
}

TEST(ErrorHint, Files) {
  ScopedWorkDir dir;
  std::filesystem::create_directory(dir.file("a1z12.txt"));  // a folder where the trace file should go
  EXPECT_EQ(messageAndHint([] { saveLines({"x"}, "a1z12.txt"); }),
            "Cannot create file \"a1z12.txt\". Is a directory\n"
            "Složka " +
                dir.path() + " musí existovat a program do ní musí smět zapisovat.");
  EXPECT_EQ(messageAndHint([] { loadLines("chybi.txt"); }),
            "Cannot open file \"chybi.txt\". No such file or directory\n"
            "Soubor " +
                dir.path() + "/chybi.txt nelze číst: zkontrolujte, že existuje a program ho smí číst.");
}

TEST(ErrorHint, NoneWhereTheMessageSaysItAll) {
  EXPECT_EQ(messageAndHint([] { throw AppError::listIndex(1); }), "List index out of bounds (1)\n");
  EXPECT_EQ(messageAndHint([] { throw AppError::settings(cz("Chybí heslo.")); }), "Chybí heslo.\n");
}

// The box shows the message (with its full stop) and the hint on the next line; the guard adds the hint.
TEST(ErrorHint, ErrorBoxShowsTheMessageThenTheHint) {
  ScopedWorkDir dir;
  std::filesystem::create_directory(dir.file("a.txt"));
  ErrorBoxRecorder errorBoxes;
  guarded(nullptr, [] { saveLines({"x"}, "a.txt"); });
  guarded(nullptr, [] { throw AppError::listIndex(1); });
  EXPECT_EQ(errorBoxes.shown(),
            (std::vector<std::string>{cz("Cannot create file \"a.txt\". Is a directory.\nSložka ") + dir.path() +
                                          cz(" musí existovat a program do ní musí smět zapisovat."),
                                      "List index out of bounds (1)"}));
}

// What is missing or wrong in the settings file is said before any connection is tried.
TEST(ErrorHint, SettingsCheckedBeforeAnyConnection) {
  ProgramSettings complete;
  complete.path = kSettings;
  struct Case {
    const char* name;
    std::string ico;
    bool webPasswordMissing, canteenPasswordMissing, web, canteen;
    std::string error;  // UTF-8; "" for none
  } cases[] = {
      {"complete", "60418273", false, false, true, true, ""},
      {"another school", "12345678", false, false, true, true, ""},
      {"ICO empty", "", false, false, true, true,
       "V souboru /opt/školní jídelna/lunvera.ini chybí IČO školy: klíč ICO v oddílu [LogONms] je prázdný."},
      {"ICO of seven digits", "6041827", false, false, true, true,
       "IČO školy „6041827“ v souboru /opt/školní jídelna/lunvera.ini (klíč ICO v oddílu [LogONms]) musí být přesně "
       "osm číslic."},
      {"ICO of nine digits", "604182731", false, false, false, false,
       "IČO školy „604182731“ v souboru /opt/školní jídelna/lunvera.ini (klíč ICO v oddílu [LogONms]) musí být "
       "přesně osm číslic."},
      {"ICO with a quote", "6041827'", false, false, true, true,
       "IČO školy „6041827'“ v souboru /opt/školní jídelna/lunvera.ini (klíč ICO v oddílu [LogONms]) musí být "
       "přesně osm číslic."},
      {"web password missing", "60418273", true, false, true, true,
       "V souboru /opt/školní jídelna/lunvera.ini chybí heslo k webové databázi: klíč Password v oddílu [Web]."},
      {"canteen password missing", "60418273", false, true, true, true,
       "V souboru /opt/školní jídelna/lunvera.ini chybí heslo k databázi stravného: klíč Password v oddílu "
       "[LogONms]."},
      {"canteen password missing, web only", "60418273", false, true, true, false, ""},
  };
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
  unknownMode.webSslModeInvalid = "VERIFY";
  EXPECT_EQ(messageAndHint([&] { requireSettings(unknownMode, true, false); }),
            "Klíč SslMode v oddílu [Web] souboru /opt/školní jídelna/lunvera.ini má neznámou hodnotu „VERIFY“: platí "
            "DISABLED, PREFERRED, REQUIRED, VERIFY_CA nebo VERIFY_IDENTITY.\n");
  EXPECT_EQ(messageAndHint([&] { requireSettings(unknownMode, false, true); }), "(no error)");
}

// The ICO and the passwords as the file holds them: default ICO when the key is missing, an empty password taken
// as meant.
TEST(ErrorHint, SettingsReadFromTheFile) {
  ScopedWorkDir dir;
  struct Case {
    const char* name;
    const char* content;
    const char* rendered;  // ICO|web password missing|canteen password missing|SslMode|SslMode as written if unknown
  } cases[] = {
      {"no file", nullptr, "60418273|-|-|PREFERRED|"},
      {"ICO and both passwords", "[LogONms]\nICO= 12345678 \nPassword=a\n[Web]\nPassword=b\n",
       "12345678|-|-|PREFERRED|"},
      {"empty passwords", "[LogONms]\nPassword=\n[Web]\nPassword=\n", "60418273|-|-|PREFERRED|"},
      {"quoted ICO, web password only", "[LogONms]\nICO=\"87654321\"\n[Web]\nPassword=b\n",
       "87654321|-|missing|PREFERRED|"},
      {"empty ICO", "[LogONms]\nICO=\n", "|missing|missing|PREFERRED|"},
      {"verified TLS", "[Web]\nSslMode= verify_identity \n", "60418273|missing|missing|VERIFY_IDENTITY|"},
      {"unknown TLS mode: the strictest until refused", "[Web]\nSslMode=VERIFY\n",
       "60418273|missing|missing|VERIFY_IDENTITY|VERIFY"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".ini");
    if (c.content) std::ofstream(path, std::ios::binary) << c.content;
    const ProgramSettings s = readProgramSettings(SettingsFile(path));
    EXPECT_EQ(s.path, path) << c.name;
    EXPECT_EQ(s.schoolIco + "|" + (s.webPasswordMissing ? "missing" : "-") + "|" +
                  (s.canteenPasswordMissing ? "missing" : "-") + "|" + sslModeText(s.web.sslMode) + "|" +
                  s.webSslModeInvalid,
              c.rendered)
        << c.name;
  }
}

}  // namespace
