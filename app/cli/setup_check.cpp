/*
 * Checks a school's setup and prints one verdict line per finding. It reads the settings and
 * reports each key first; each key fault clears a ready flag for the web database, the canteen
 * database or both. Only a database whose keys passed is then logged into. Its encryption is
 * reported, and what the transfers rely on is probed: the school's row on the web, and the columns
 * and widths of each canteen view. Every finding passes through one Report, which prints a padded
 * verdict word and a single-line text and counts failures. That count alone picks the closing
 * sentence and the exit status. Both passwords are removed from every error text before it is
 * printed.
 */
#include "app/cli/setup_check.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/cli/command_line.h"
#include "app/run/error_hint.h"
#include "app/run/first_start.h"
#include "app/run/program_settings.h"
#include "app/run/school_ico.h"
#include "app/run/secrets.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/text_utils.h"
#include "db/canteen_connection.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/school_row.h"
#include "db/sql_literal.h"
#include "db/web_connection.h"

namespace {

// The canteen's interface views the program reads and writes, with the columns it needs of each.
struct CanteenViewNeeds {
  // Put into the probing select exactly as written.
  const char* view;                                    // "dba.kqzmeny"
  // Both these names and the view's reported names are compared upper-cased.
  std::vector<const char*> columns;                    // every column the program names, any letter case
  // Checked only for columns the view actually has, against the width query.columnWidth reports.
  std::vector<std::pair<const char*, int>> minWidths;  // text columns the program fills to a fixed width
};

// Only Fail is counted; a Note is printed but changes neither the summary nor the exit status.
enum class Verdict { Ok, Note, Fail };

// The report: one line per check, counting the failures.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  /// `what` names the check (its key or object), `text` the finding; both Windows-1250.
  void line(Verdict verdict, const std::string& what, const std::string& text) {
    // The words are padded to one width so the findings start in one column.
    const char* word = verdict == Verdict::Ok ? "OK     " : verdict == Verdict::Note ? "POZOR  " : "CHYBA  ";
    if (verdict == Verdict::Fail) ++failures_;
    // The check's name and its finding are joined before flattening, then converted to UTF-8 for
    // the console.
    out_ << word << utf8FromCp1250(oneLine(what + ": " + text)) << std::endl;
  }
  int failures() const { return failures_; }

 private:
  // An error's lines (CR, LF) run on as one, each part after "; "; trailing blanks dropped.
  static std::string oneLine(const std::string& text) {
    // Example: "Chyba\r\nzkontrolujte heslo" gives "Chyba; zkontrolujte heslo", and "Hint:\nX"
    // gives "Hint: X".
    std::string line;
    bool pendingBreak = false;
    for (char c : text) {
      if (c == '\r' || c == '\n') {
        // A break before any text sets nothing, so leading line breaks vanish. CR followed by LF
        // sets the flag twice but yields one separator.
        pendingBreak = !line.empty();
        continue;
      }
      if (pendingBreak) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // No ";" is added after ':' or '.', since the part already ends in punctuation.
        if (!line.empty() && line.back() != ':' && line.back() != '.') line += ";";
        line += " ";
        pendingBreak = false;
      }
      line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  std::ostream& out_;
  int failures_ = 0;
};

// What an error says and what to check, as the error box would show them, on one line.
std::string errorText(const AppError& error, const std::string& settingsPath, const std::vector<std::string>& secrets) {
  // Only the message is filtered for passwords; the hint is appended as errorHint builds it.
  std::string text = withoutSecrets(error.message(), secrets);
  const std::string hint = errorHint(error, settingsPath);
  if (!hint.empty()) text += "\n" + hint;
  return text;
}

// Which certificates a verifying mode trusts: the SslCa file, or the system's.
std::string trustedCertificates(const std::string& caFile) {
  // An empty SslCa means the system's store is trusted.
  return caFile.empty() ? cz("certifikáty CA systému") : cz("certifikát CA ze souboru ") + pathText(caFile);
}

// Required and Preferred encrypt without checking the certificate, so they do not count here.
bool verifies(SslMode mode) { return mode == SslMode::VerifyCa || mode == SslMode::VerifyIdentity; }

// Only ever clears the ready flags; the caller starts both at true. An ICO fault blocks only the
// web check, and the host placeholder only the canteen check.
void checkKeys(Report& report, const ProgramSettings& s, bool& webReady, bool& canteenReady) {
  const std::string ico = cz("IČO školy (klíč ICO v oddílu [LogONms])");
  if (const std::string fault = schoolIcoFault(s.schoolIco); !fault.empty()) {
    report.line(Verdict::Fail, ico, fault);
    webReady = false;
  } else {
    report.line(Verdict::Ok, ico, s.schoolIco + cz(", kontrolní číslice souhlasí"));
  }

  const std::string host = cz("adresa serveru jídelny (klíč IP v oddílu [LogONms])");
  if (s.canteen.host == kCanteenHostPlaceholder) {
    report.line(Verdict::Fail, host,
                cz("je ještě ") + kCanteenHostPlaceholder + cz("; napište název nebo IP adresu serveru jídelny."));
    canteenReady = false;
  } else {
    report.line(Verdict::Ok, host,
                s.canteen.host + ":" + std::to_string(s.canteen.port) + cz(", databáze ") + s.canteen.database +
                    cz("; ověřte, že je to server jídelny této školy"));
  }

  // Used for both databases. Each missing password clears only its own database's flag.
  const auto password = [&](bool missing, const char* section, const std::string& what, bool& ready) {
    const std::string name = what + cz(" (klíč Password v oddílu [") + section + "])";
    if (missing) {
      report.line(Verdict::Fail, name,
                  cz("chybí, nebo je v něm ještě ") + kPasswordPlaceholder + cz("; napište heslo."));
      ready = false;
    } else {
      report.line(Verdict::Ok, name, cz("vyplněno"));
    }
  };
  password(s.canteenPasswordMissing, "LogONms", cz("heslo k databázi jídelny"), canteenReady);
  password(s.webPasswordMissing, "Web", cz("heslo k webové databázi"), webReady);

  // invalid holds the unrecognised value as written, and is empty when the mode was understood.
  const auto mode = [&](const std::string& invalid, SslMode mode, const char* section, bool& ready) {
    const std::string name = cz("šifrování (klíč SslMode v oddílu [") + section + "])";
    if (!invalid.empty()) {
      report.line(Verdict::Fail, name,
                  cz("neznámá hodnota „") + invalid +
                      cz("“; platí DISABLED, PREFERRED, REQUIRED, VERIFY_CA nebo VERIFY_IDENTITY."));
      ready = false;
    } else {
      report.line(Verdict::Ok, name, sslModeText(mode));
    }
  };
  mode(s.canteenSslModeInvalid, s.canteen.sslMode, "LogONms", canteenReady);
  mode(s.webSslModeInvalid, s.web.sslMode, "Web", webReady);
}

// Opens `connection` (the error with the connection's origin, so that its hint names the keys that lead to it) and
// says so on the line `where`; false when it could not be opened.
bool loggedIn(Report& report, const std::string& where, Connection& connection, const ProgramSettings& s,
              const std::vector<std::string>& secrets) {
  try {
    // The origin lets errorHint name the keys that lead to this connection, not just the failing
    // call.
    withConnectionOrigin(connection, [&] { connection.open(); });
  } catch (const AppError& e) {
    report.line(Verdict::Fail, where, errorText(e, s.path, secrets));
    return false;
  }
  report.line(Verdict::Ok, where, cz("přihlášení proběhlo"));
  return true;
}

void checkWeb(Report& report, const ProgramSettings& s, const std::vector<std::string>& secrets) {
  const std::string where = cz("webová databáze ") + s.web.host + ":" + std::to_string(s.web.port) + " (" +
                            s.web.database + cz(", uživatel ") + s.web.user + ")";
  WebConnection ZConnection1(s.web);  // web database
  if (!loggedIn(report, where, ZConnection1, s, secrets)) return;

  const std::string tls = cz("šifrování spojení s webovou databází");
  // An empty cipher means this session is not encrypted. Unencrypted gives a Note, encrypted under
  // a verifying mode gives OK, and encrypted without verifying gives a Note.
  const std::string cipher = ZConnection1.tlsCipher();
  if (cipher.empty())
    report.line(Verdict::Note, tls,
                cz("spojení není šifrované (SslMode ") + sslModeText(s.web.sslMode) +
                    cz("); hesla i data jdou sítí čitelně. Doporučeno VERIFY_IDENTITY v oddílu [Web]."));
  else if (verifies(s.web.sslMode))
    report.line(Verdict::Ok, tls,
                cz("šifrované (") + cipher + cz("), certifikát serveru ověřen podle: ") +
                    trustedCertificates(s.web.sslCa) + " (" + sslModeText(s.web.sslMode) + ")");
  else
    report.line(Verdict::Note, tls,
                cz("šifrované (") + cipher + cz("), certifikát serveru se neověřuje (SslMode ") +
                    sslModeText(s.web.sslMode) + cz("). Doporučeno VERIFY_IDENTITY v oddílu [Web]."));

  const std::string school = cz("škola s IČO ") + s.schoolIco + cz(" ve webové databázi (tabulka skola)");
  try {
    Query ZQuery1("ZQuery1", ZConnection1);  // web database
    // An absent row is reported with the same unknown-school message a transfer would give.
    const bool found = readSchoolRow(ZQuery1, s.schoolIco).has_value();
    if (found)
      report.line(Verdict::Ok, school, cz("nalezena"));
    else
      report.line(Verdict::Fail, school, AppError::unknownSchool(s.schoolIco, s.path).message());
  } catch (const AppError& e) {
    report.line(Verdict::Fail, school, errorText(e, s.path, secrets));
  }
  ZConnection1.close();
}

// Built once on first use and shared by every call; six views in all.
const std::vector<CanteenViewNeeds>& canteenViewNeeds() {
  // The columns the import writes and the upload's stages read; an ICO is always eight characters, an order
  // value and a change's type one.
  static const std::vector<CanteenViewNeeds> needs = {
      {"dba.kqzaci", {"ident", "id", "jmeno", "trida", "skupina", "heslo", "PRECTENO", "DATCAS"}, {}},
      {"dba.kqprehled", {"ID", "jidlo", "DATUM", "JINE", "STAV"}, {}},
      {"dba.kqobjed", {"ID", "jidlo", "DATUM", "JINE", "OBJ"}, {}},
      {"dba.kquhrady", {"ID", "mesic", "rok", "castka", "DAT_UHRADY", "uhrazeno"}, {}},
      {"dba.kqjidelnicek",
       {"ident", "DATUM", "jidlo", "TEXT_A", "TEXT_B", "TEXT_C", "TEXT_D", "ALERGEN_A", "ALERGEN_B", "ALERGEN_C",
        "ALERGEN_D", "PRECTENO", "DATCAS"},
       {}},
      {"dba.kqzmeny",
       {"ICO", "ID", "DATUM", "SKUPINA", "JIDLO", "OBJ_P", "OBJ_N", "DATCAS", "TYP"},
       {{"ICO", 8}, {"OBJ_P", 1}, {"OBJ_N", 1}, {"TYP", 1}}},
  };
  return needs;
}

// A view's columns against what the program needs: "" when they serve, else what is missing or too narrow.
std::string viewShortfall(const CanteenViewNeeds& needs, const Query& query) {
  std::vector<std::string> names;
  // The view's names are upper-cased once; each needed column is upper-cased as it is looked up.
  for (const std::string& name : query.columnNames()) names.push_back(UpperText(name));
  std::string missing, narrow;
  for (const char* column : needs.columns)
    if (std::find(names.begin(), names.end(), UpperText(column)) == names.end())
      missing += std::string(missing.empty() ? "" : ", ") + column;
  for (const auto& [column, width] : needs.minWidths) {
    // A missing column is already listed under missing, so its width is not asked for.
    if (std::find(names.begin(), names.end(), UpperText(column)) == names.end()) continue;
    const int has = query.columnWidth(column);
    // Example: an ICO column reported 6 wide against a need of 8 adds "ICO pojme 6 znaků, potřeba
    // 8".
    if (has < width)
      narrow += std::string(narrow.empty() ? "" : ", ") + column + cz(" pojme ") + std::to_string(has) +
                cz(" znaků, potřeba ") + std::to_string(width);
  }
  std::string text;
  if (!missing.empty()) text += cz("chybí sloupce ") + missing + ". ";
  if (!narrow.empty()) text += cz("úzké sloupce: ") + narrow + ". ";
  // The closing sentence is added only when something was found, so a serving view returns "".
  if (!text.empty()) text += cz("Pohled opraví dodavatel programu jídelny.");
  return text;
}

void checkCanteen(Report& report, const ProgramSettings& s, const std::vector<std::string>& secrets) {
  const std::string where = cz("databáze jídelny ") + s.canteen.host + ":" + std::to_string(s.canteen.port) + " (" +
                            s.canteen.database + cz(", uživatel ") + s.canteen.user + ")";
  CanteenConnection ZConnection22(s.canteen);  // canteen database
  if (!loggedIn(report, where, ZConnection22, s, secrets)) return;

  // The canteen library does not say what the login agreed on; the mode does: a login that succeeded under
  // REQUIRED or a verifying mode is encrypted.
  const std::string tls = cz("šifrování spojení s databází jídelny");
  // Only the verifying modes are OK; Disabled, Preferred and Required each give a Note, since none
  // checks the server's certificate.
  switch (s.canteen.sslMode) {
    case SslMode::Disabled:
      report.line(Verdict::Note, tls,
                  cz("vypnuté (SslMode DISABLED); hesla i data jdou sítí čitelně. Doporučeno REQUIRED nebo "
                     "VERIFY_CA v oddílu [LogONms]."));
      break;
    case SslMode::Preferred:
      report.line(Verdict::Note, tls,
                  cz("šifruje se, nabízí-li to server, jinak aspoň přihlášení; certifikát se neověřuje (SslMode "
                     "PREFERRED). Doporučeno REQUIRED nebo VERIFY_CA v oddílu [LogONms]."));
      break;
    case SslMode::Required:
      report.line(Verdict::Note, tls, cz("šifrované, certifikát serveru se neověřuje (SslMode REQUIRED)"));
      break;
    default:
      report.line(Verdict::Ok, tls,
                  cz("šifrované, certifikát serveru ověřen podle: ") + trustedCertificates(s.canteen.sslCa) + " (" +
                      sslModeText(s.canteen.sslMode) + ")");
  }

  // One query object serves all six views, opened and closed once per view.
  Query ZQuery22("ZQuery22", ZConnection22);  // canteen database
  for (const CanteenViewNeeds& needs : canteenViewNeeds()) {
    const std::string what = cz("pohled ") + needs.view + cz(" v databázi jídelny");
    try {
      // "top 0" returns the view's columns and no rows, so only their names and widths are read.
      ZQuery22.openSql({std::string("select top 0 * from ") + needs.view});
      const std::string shortfall = viewShortfall(needs, ZQuery22);
      ZQuery22.close();
      if (shortfall.empty())
        report.line(Verdict::Ok, what, cz("má všechny sloupce, které program potřebuje"));
      else
        report.line(Verdict::Fail, what, shortfall);
    } catch (const AppError& e) {
      // What the transfers' hint says about their effects does not apply here: the view is what to fix.
      report.line(Verdict::Fail, what,
                  withoutSecrets(e.message(), secrets) + cz("\nPohled zřídí nebo opraví dodavatel programu jídelny."));
    }
  }
  ZConnection22.close();
}

}  // namespace

int runSetupCheck(const std::string& settingsPath, std::ostream& out) {
  Report report(out);
  // Errors from reading the settings are not caught here and reach the caller.
  const ProgramSettings settings = readProgramSettings(SettingsFile(settingsPath));
  // The first line always names the file in use, so the report shows which settings were checked.
  report.line(Verdict::Ok, cz("soubor nastavení"), pathText(settings.path));
  bool webReady = true, canteenReady = true;
  checkKeys(report, settings, webReady, canteenReady);
  // Both passwords are gathered before any login, so every error printed after this point can be
  // filtered.
  const std::vector<std::string> secrets = {settings.web.password, settings.canteen.password};
  // A database with a key fault is not tried; its line counts as one more failure.
  if (webReady)
    checkWeb(report, settings, secrets);
  else
    report.line(Verdict::Fail, cz("webová databáze"), cz("nezkoušena: nejdřív opravte klíče výše."));
  if (canteenReady)
    checkCanteen(report, settings, secrets);
  else
    report.line(Verdict::Fail, cz("databáze jídelny"), cz("nezkoušena: nejdřív opravte klíče výše."));
  out << (report.failures() == 0 ? "Nastavení je v pořádku."
                                 : utf8FromCp1250(cz("Nalezené chyby: ")) + std::to_string(report.failures()) + ".")
      << std::endl;
  // Notes do not affect the result; any Fail line gives kExitFailed.
  return report.failures() == 0 ? kExitDone : kExitFailed;
}
