// The settings files an office receives: the Debian package's example (UTF-8 after a byte order mark) and the
// Windows setup program's file (its Windows head and the example's sections in Windows-1250, as
// scripts/windows/build.sh joins them). Read as the program reads them, they must leave every built-in default in
// force, hold no school and no canteen address, and ask only for what an office must fill in, in Czech, naming no
// path of the other system. With only the passwords filled in, the program still finds it not set up, ICO first.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/run/first_start.h"
#include "app/run/program_settings.h"
#include "app/run/school_ico.h"
#include "base/cp1250.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Windows file as the release build makes it: the head, then the example from its first section on, in
// Windows-1250 with CR LF.
std::string windowsTemplate() {
  const std::string example = readAll(LUNVERA_SOURCE_DIR "/dist/lunvera.ini.example");
  const std::string utf8 =
      readAll(LUNVERA_SOURCE_DIR "/dist/windows/lunvera.ini.head") + example.substr(example.find("\n[LogONms]") + 1);
  std::string crlf;
  for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return cp1250FromUtf8(crlf);
}

// "[section] key" of every line that is an entry (not a comment, not blank), in file order.
std::string activeKeys(const std::string& text) {
  std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  std::string line, section, keys;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    keys += section + " " + line.substr(0, line.find('=')) + "\n";
  }
  return keys;
}

// Every setting the program takes from the file except the passwords, as one text.
std::string renderWithoutPasswords(const CanteenSettings& c, const WebSettings& w, const UpdateSettings& u,
                                   const std::string& ico) {
  std::ostringstream o;
  o << "ICO " << ico << "\ncanteen " << c.host << ":" << c.port << " " << c.user << " " << c.database << " "
    << c.connectTimeout << "/" << c.statementTimeout << "\nweb " << w.host << ":" << w.port << " " << w.user << " "
    << w.database << " compress " << w.compress << " ssl " << sslModeText(w.sslMode) << " ca '" << w.sslCa << "' "
    << w.connectTimeout << "/" << w.statementTimeout << "\nupdate " << u.host << " ca '" << u.caFile << "' key '"
    << u.publicKey << "'\n";
  return o.str();
}

struct Template {
  const char* name;
  std::string text;                           // the file's bytes as shipped
  bool utf8;                                  // UTF-8 after a byte order mark, else Windows-1250
  std::vector<std::string> otherSystemPaths;  // texts that name a path of the other system
};

TEST(SettingsTemplate, LeavesTheDefaultsAndAsksOnlyForWhatAnOfficeFillsIn) {
  const std::vector<Template> templates = {
      {"the package's example",
       readAll(LUNVERA_BINARY_DIR "/dist/lunvera.ini.example"),
       true,
       {"C:\\", "%APPDATA%", "%LOCALAPPDATA%", "%PROGRAMDATA%"}},
      {"the Windows file", windowsTemplate(), false, {"/etc/", "/home/", "~/", "/usr/", "chmod"}},
  };
  // The built-in defaults, except what differs between schools: the ICO and the canteen server's address.
  CanteenSettings canteen;
  canteen.host = kCanteenHostPlaceholder;
  const std::string defaults = renderWithoutPasswords(canteen, WebSettings{}, UpdateSettings{}, kIcoPlaceholder);
  QTemporaryDir tmp;
  for (const Template& t : templates) {
    SCOPED_TRACE(t.name);
    const std::string path = tmp.filePath("lunvera.ini").toStdString();
    std::ofstream(path, std::ios::binary) << t.text;
    const SettingsFile file(path);

    EXPECT_EQ(renderWithoutPasswords(readCanteenSettings(file), readWebSettings(file), readUpdateSettings(file),
                                     readSchoolIco(file)),
              defaults);
    EXPECT_EQ(file.readString("LogONms", "Password", "(none)") + " " + file.readString("Web", "Password", "(none)"),
              "DOPLNTE-HESLO DOPLNTE-HESLO");
    EXPECT_FALSE(file.contains("Protocol", "Viewer"));
    EXPECT_EQ(activeKeys(t.text),
              "[LogONms] ICO\n[LogONms] IP\n[LogONms] Password\n[LogONms] Database\n"
              "[Web] Host\n[Web] User\n[Web] Password\n[Web] Database\n");

    // Czech comments in the file's encoding: UTF-8 that converts back unchanged after its mark, or Windows-1250
    // holding no UTF-8 sequence.
    const std::string czech = "Soubor nastavení programu lunvera";
    if (t.utf8) {
      EXPECT_EQ(t.text.substr(0, 3), "\xEF\xBB\xBF");
      const std::string afterMark = t.text.substr(3);
      EXPECT_EQ(QString::fromUtf8(afterMark).toUtf8().toStdString(), afterMark);
      EXPECT_NE(t.text.find(czech), std::string::npos);
    } else {
      EXPECT_NE(t.text.find(cz(czech)), std::string::npos);
      EXPECT_EQ(t.text.find("\xC3\xAD"), std::string::npos);  // "í" in UTF-8
      EXPECT_EQ(utf8FromCp1250(t.text).find("\xEF\xBF\xBD"), std::string::npos);
    }
    for (const std::string& other : t.otherSystemPaths) EXPECT_EQ(t.text.find(other), std::string::npos) << other;

    std::string passwordsOnly = t.text;
    for (size_t at; (at = passwordsOnly.find("Password=DOPLNTE-HESLO")) != std::string::npos;)
      passwordsOnly.replace(at, 22, "Password=x");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << passwordsOnly;
    const SetupGaps gaps = setupGaps(readProgramSettings(SettingsFile(path)));
    std::string keys;
    for (const std::string& key : gaps.keys) keys += utf8FromCp1250(key) + "\n";
    EXPECT_EQ(keys,
              "ICO v oddílu [LogONms]: IČO školy, osm číslic\n"
              "IP v oddílu [LogONms]: adresa serveru jídelny v síti školy\n");
  }
}

}  // namespace
