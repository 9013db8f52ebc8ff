/*
 * Checks how the settings reader turns an INI-style file into values. A fixture writes the given
 * bytes into a temporary folder, a SettingsFile is built over that path, and the readers for the
 * canteen, web, update and ICO settings are compared against expected text. Each result is
 * rendered into one '|'-joined string so a single comparison covers every field. The cases pin the
 * parsing rules: case-insensitive sections and keys, the first key and first section win,
 * surrounding quotes are stripped, any line end works, a leading byte order mark is allowed, long
 * values are cut, and a number that does not parse whole gives the default.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/run/program_settings.h"
#include "base/cp1250.h"

namespace {

// A temporary folder holding one settings file with the given bytes (or none).
class SettingsFixture {
 public:
  // path_ is built from dir_, which works only because dir_ is declared before path_ and so is
  // constructed first; QTemporaryDir removes the folder and its file when each case's fixture is
  // destroyed.
  explicit SettingsFixture(const std::string* content) : path_(dir_.filePath("lunvera.ini").toStdString()) {
    // A null pointer leaves the folder without a file, while an empty string still creates an
    // empty one, which is how the "no file" and "empty file" cases differ. Binary mode keeps CR
    // and CR LF bytes exactly as written, and the temporary stream is closed at the end of the
    // statement, before any reader opens the path.
    if (content != nullptr) std::ofstream(path_, std::ios::binary) << *content;
  }
  // Each call makes a new SettingsFile over the same path, so two readers of one fixture each get
  // their own object.
  SettingsFile file() const { return SettingsFile(path_); }

 private:
  QTemporaryDir dir_;
  std::string path_;
};

std::string render(const CanteenSettings& s) {
  return s.host + "|" + s.user + "|" + s.password + "|" + std::to_string(s.port) + "|" + s.database;
}

// A port is taken only when the whole value, after blanks and a plus sign, is a decimal number in
// range; anything else, including the hex forms that readInteger accepts, leaves the default 1433.
// The "too large" value is 4294967296 + 1433, so it checks that an overflow falls back to the
// default instead of wrapping round to 1433.
TEST(SettingsFile, CanteenSettings) {
  const CanteenSettings d;
  // Only the host is taken from a default-built CanteenSettings; the other default fields are
  // written out, so a changed built-in user, port or database fails every case that expects the
  // defaults.
  const std::string defaults = d.host + "|sa||1433|TORAS_RADAZAD_BRELO";
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    std::string expected;
  } cases[] = {
      {"no file", nullptr, defaults},
      {"empty file", "", defaults},
      {"all keys, CR LF",
       "[LogONms]\r\nIP=10.0.0.5\r\nUser=kuchyne\r\nPassword=tajne\r\nSQLport=1500\r\nDatabase=JIDELNA\r\n",
       "10.0.0.5|kuchyne|tajne|1500|JIDELNA"},
      {"port 0x599", "[LogONms]\nSQLport=0x599\n", defaults},
      {"port 0X599", "[LogONms]\nSQLport=0X599\n", defaults},
      {"port $599", "[LogONms]\nSQLport=$599\n", defaults},
      {"port 1434", "[LogONms]\nSQLport=1434\n", d.host + "|sa||1434|TORAS_RADAZAD_BRELO"},
      {"port with blanks and sign", "[LogONms]\nSQLport =  +1434  \n", d.host + "|sa||1434|TORAS_RADAZAD_BRELO"},
      {"port abc", "[LogONms]\nSQLport=abc\n", defaults},
      {"port empty", "[LogONms]\nSQLport=\n", defaults},
      {"port 14 33", "[LogONms]\nSQLport=14 33\n", defaults},
      {"port 0x alone", "[LogONms]\nSQLport=0x\n", defaults},
      {"port too large", "[LogONms]\nSQLport=4294968729\n", defaults},
      {"port 1433x", "[LogONms]\nSQLport=1433x\n", defaults},
      {"empty user", "[LogONms]\nUser=\n", d.host + "|||1433|TORAS_RADAZAD_BRELO"},
      {"quoted database", "[LogONms]\nDatabase=\"JIDELNA 2\"\n", d.host + "|sa||1433|JIDELNA 2"},
      {"single-quoted database", "[LogONms]\nDatabase='X'\n", d.host + "|sa||1433|X"},
      {"unpaired quotes stay", "[LogONms]\nDatabase=\"X'\n", d.host + "|sa||1433|\"X'"},
      {"case-insensitive section and key", "[logonms]\nip=10.1.1.1\nuSeR=u\n", "10.1.1.1|u||1433|TORAS_RADAZAD_BRELO"},
      {"first key wins", "[LogONms]\nUser=a\nUser=b\n", d.host + "|a||1433|TORAS_RADAZAD_BRELO"},
      {"second section not read", "[LogONms]\nUser=first\n[Other]\nUser=x\n[LogONms]\nIP=10.9.9.9\nUser=second\n",
       d.host + "|first||1433|TORAS_RADAZAD_BRELO"},
      {"other section only", "[Web]\nUser=w\nIP=1.2.3.4\n", defaults},
      {"comments and junk ignored", "; note\n[LogONms]\njunk line\n  Password = a=b  \n",
       d.host + "|sa|a=b|1433|TORAS_RADAZAD_BRELO"},
  };
  // Each case gets its own fixture and temporary folder, so the file of one case is never seen by
  // the next.
  for (const auto& c : cases) {
    // Copied into a std::string because the fixture takes a pointer to one; the copy lives for the
    // whole loop body.
    const std::string content = c.content ? c.content : "";
    SettingsFixture fixture(c.content ? &content : nullptr);
    // The case name is streamed after the check so a failure reports which case broke.
    EXPECT_EQ(render(readCanteenSettings(fixture.file())), c.expected) << c.name;
  }
}

// readInteger accepts decimal as well as "0x" and "$" hex, allows a minus before "$", and reads an
// all-ones eight-digit hex value as a 32-bit pattern: 0x599 = 5·256 + 9·16 + 9 = 1433, -$10 = -16,
// $FFFFFFFF = -1. Decimal is held to the int32 range, so 2147483648 is rejected; a lone sign, a
// bad hex digit and a missing key all give the default.
TEST(SettingsFile, WholeNumbers) {
  const std::string content =
      "[S]\nhex=0x599\ndollar=$599\nnegHex=-$10\nallBits=$FFFFFFFF\nmax=2147483647\nmin=-2147483648\n"
      "over=2147483648\nsign=-\nhexJunk=$12G\n";
  SettingsFixture fixture(&content);
  const SettingsFile f = fixture.file();
  struct Case {
    const char* key;
    std::int32_t expected;
  } cases[] = {{"hex", 1433},      {"dollar", 1433}, {"negHex", -16}, {"allBits", -1}, {"max", 2147483647},
               {"min", INT32_MIN}, {"over", 7},      {"sign", 7},     {"hexJunk", 7},  {"missing", 7}};
  // The default 7 is a value that no key in the file yields, so a fallback cannot pass as a parsed
  // number.
  for (const auto& c : cases) EXPECT_EQ(f.readInteger("S", c.key, 7), c.expected) << c.key;
}

// A value longer than the reader keeps comes back cut to its first 2047 bytes. Names are matched
// without regard to case: section "s" finds "[S]", and an upper-case key with an accented capital
// finds its lower-case form.
TEST(SettingsFile, LongAndWindows1250Values) {
  const std::string longValue(3000, 'x');
  const std::string content = "[S]\nlong=" + longValue + "\n" + cz("název=Jídelna Žatec\n");
  SettingsFixture fixture(&content);
  const SettingsFile f = fixture.file();
  EXPECT_EQ(f.readString("S", "long", ""), std::string(2047, 'x'));
  EXPECT_EQ(f.readString("s", cz("NÁZEV"), ""), cz("Jídelna Žatec"));
}

// A byte order mark and any of the three line ends: the section is found and every key read; a file with the mark
// is UTF-8, and its values arrive in Windows-1250 like any other.
TEST(SettingsFile, ByteOrderMarkAndLineEnds) {
  // These three bytes are the UTF-8 byte order mark; they are put before the last three cases to
  // show that the first section header is still recognised after them.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  } cases[] = {
      {"LF", "[LogONms]\nIP=10.0.0.5\nUser=u\nSQLport=1500\n", "10.0.0.5|u||1500|TORAS_RADAZAD_BRELO"},
      {"CR alone", "[LogONms]\rIP=10.0.0.5\rUser=u\rSQLport=1500\r", "10.0.0.5|u||1500|TORAS_RADAZAD_BRELO"},
      {"CR LF, no end at the last line", "[LogONms]\r\nIP=10.0.0.5\r\nUser=u\r\nSQLport=1500",
       "10.0.0.5|u||1500|TORAS_RADAZAD_BRELO"},
      {"mixed, empty lines between", "[LogONms]\r\rIP=10.0.0.5\n\nUser=u\r\n\r\nSQLport=1500\n",
       "10.0.0.5|u||1500|TORAS_RADAZAD_BRELO"},
      {"CR alone ends the section", "[Web]\rUser=w\r[LogONms]\rUser=u\r",
       CanteenSettings().host + "|u||1433|"
                                "TORAS_RADAZAD_BRELO"},
      {"mark, CR LF", bom + "[LogONms]\r\nIP=10.0.0.5\r\nUser=u\r\n", "10.0.0.5|u||1433|TORAS_RADAZAD_BRELO"},
      {"mark, CR alone", bom + "[LogONms]\rIP=10.0.0.5\rPassword=p\r", "10.0.0.5|sa|p|1433|TORAS_RADAZAD_BRELO"},
      {"mark, UTF-8 value", bom + "[LogONms]\nUser=jídelna\nDatabase=Žatec\n",
       CanteenSettings().host + cz("|jídelna||1433|Žatec")},
  };
  // Every case must reach the same [LogONms] values whatever the line ends. "CR alone ends the
  // section" shows that a lone CR is a full line end: the [LogONms] header after it is found and
  // its User=u is read, while User=w under [Web] is not.
  for (const auto& c : cases) {
    SettingsFixture fixture(&c.content);
    EXPECT_EQ(render(readCanteenSettings(fixture.file())), c.expected) << c.name;
  }
}

// Compression is on by default and stays on for "yes"; "no", "0" and an empty value all turn it
// off. The "[web]"/"compress" case shows the web section and its keys are matched without regard
// to case too.
TEST(SettingsFile, WebSettings) {
  const WebSettings d;
  // This local render shadows the file-level one and lists the web fields in its own order: host,
  // port, user, password, database, then compress or plain.
  auto render = [](const WebSettings& s) {
    return s.host + "|" + std::to_string(s.port) + "|" + s.user + "|" + s.password + "|" + s.database + "|" +
           (s.compress ? "compress" : "plain");
  };
  struct Case {
    const char* name;
    const char* content;
    std::string expected;
  } cases[] = {
      {"no file", nullptr, d.host + "|3306|" + d.user + "||stravne|compress"},
      {"all keys", "[Web]\nHost=127.0.0.1\nPort=3307\nUser=u\nPassword=p\nDatabase=stravne_t\nCompress=no\n",
       "127.0.0.1|3307|u|p|stravne_t|plain"},
      {"compress yes", "[web]\ncompress=yes\n", d.host + "|3306|" + d.user + "||stravne|compress"},
      {"compress 0", "[Web]\nCompress=0\n", d.host + "|3306|" + d.user + "||stravne|plain"},
      {"compress empty", "[Web]\nCompress=\n", d.host + "|3306|" + d.user + "||stravne|plain"},
  };
  for (const auto& c : cases) {
    const std::string content = c.content ? c.content : "";
    SettingsFixture fixture(c.content ? &content : nullptr);
    EXPECT_EQ(render(readWebSettings(fixture.file())), c.expected) << c.name;
  }
}

// Both sections default to 15 for connecting and 600 for statements, and each section is read
// apart from the other. Zero is kept as a real value meaning no limit, while a negative number, or
// text with trailing words such as "10 min", leaves the default.
TEST(SettingsFile, Timeouts) {
  struct Case {
    const char* name;
    const char* content;
    const char* expected;  // canteen connect|statement, web connect|statement
  } cases[] = {
      {"defaults", "", "15|600 15|600"},
      {"both sections",
       "[LogONms]\nConnectTimeout=5\nStatementTimeout=1200\n[Web]\nconnecttimeout=20\nSTATEMENTTIMEOUT=30\n",
       "5|1200 20|30"},
      {"0 means no limit", "[LogONms]\nStatementTimeout=0\n[Web]\nConnectTimeout=0\n", "15|0 0|600"},
      {"negative or unreadable gives the default", "[LogONms]\nConnectTimeout=-1\n[Web]\nStatementTimeout=10 min\n",
       "15|600 15|600"},
  };
  for (const auto& c : cases) {
    const std::string content = c.content;
    SettingsFixture fixture(&content);
    // Both readers run on one fixture, each over its own SettingsFile from file().
    const CanteenSettings canteen = readCanteenSettings(fixture.file());
    const WebSettings web = readWebSettings(fixture.file());
    EXPECT_EQ(std::to_string(canteen.connectTimeout) + "|" + std::to_string(canteen.statementTimeout) + " " +
                  std::to_string(web.connectTimeout) + "|" + std::to_string(web.statementTimeout),
              c.expected)
        << c.name;
  }
}

// The shipped file carries the passwords that are not built into the program.
TEST(SettingsFile, ShippedFile) {
  // The path macro points the test at the settings file kept in the source tree, so any change to
  // that file is checked here.
  const SettingsFile shipped(LUNVERA_SOURCE_DIR "/app/lunvera.ini");
  EXPECT_EQ(readCanteenSettings(shipped).password, "Kpt#5093");
  EXPECT_EQ(readCanteenSettings(shipped).user, "sa");
  // For the web password only its presence is checked, not its value.
  EXPECT_FALSE(readWebSettings(shipped).password.empty());
}

// The commented example installed with the documents: its comments and commented keys are passed over, and its
// active keys hold the built-in defaults and, for the ICO, the canteen's address and the passwords, the mark of a
// value to fill in.
TEST(SettingsFile, ExampleFile) {
  // The example is read by all four readers, and the results are compared as one text so any
  // drifted default shows in a single diff.
  const SettingsFile example(LUNVERA_SOURCE_DIR "/dist/lunvera.ini.example");
  const WebSettings web = readWebSettings(example);
  const UpdateSettings update = readUpdateSettings(example);
  const CanteenSettings canteen = readCanteenSettings(example);
  // After the canteen line come the web values, including the SSL mode as rendered by sslModeText
  // and an empty CA path, then the update host with an empty public key and an empty CA file; the
  // two trailing bars stand for those empty fields.
  EXPECT_EQ(render(canteen) + "|" + std::to_string(canteen.connectTimeout) + "|" +
                std::to_string(canteen.statementTimeout) + "\n" + web.host + "|" + std::to_string(web.port) + "|" +
                web.user + "|" + web.password + "|" + web.database + (web.compress ? "|compress|" : "|plain|") +
                std::to_string(web.connectTimeout) + "|" + std::to_string(web.statementTimeout) + "|" +
                sslModeText(web.sslMode) + "|" + web.sslCa + "\n" + update.host + "|" + update.publicKey + "|" +
                update.caFile,
            "DOPLNTE-ADRESU|sa|DOPLNTE-HESLO|1433|TORAS_RADAZAD_BRELO|15|600\nmysql.stravne-online.cz|3306|dazedivEZE|"
            "DOPLNTE-HESLO|stravne|compress|15|600|PREFERRED|\nhttps://aktualizace.korvel.cz||");
  EXPECT_EQ(readSchoolIco(example), "DOPLNTE-ICO");
}

}  // namespace
