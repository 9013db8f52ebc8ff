// The version check against a real HTTP server on 127.0.0.1, in a temporary program directory holding a program
// file "lunvera" whose time the test sets; what the operator is told of each check (updateAnswer) and which setup
// program would be started. The window's part (working window, `dotaz`, the start and the end) is in tform1_test.
#include "update/version_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/run/update_answer.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/program_version.h"
#include "support/closed_port.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/https_server.h"
#include "support/release_signing.h"
#include "support/silent_server.h"

namespace fs = std::filesystem;

namespace {

// The settings file the messages' hints name.
const std::string kSettingsFile = "/etc/lunvera/lunvera.ini";

// What the operator is told of one check and which setup program follows, in UTF-8: "stop: Chyba připojení.\r...\n",
// "information: Nyní bude aktualizován program.\r...\nstart: <path>\n". `install`: as the window asks (true) or as
// `check-update` without --install.
std::string told(const UpdateContext& context, bool install = true) {
  const UpdateFound found = checkForUpdate(context, install);
  const UpdateAnswer answer = updateAnswer(found, context, kSettingsFile, install);
  return std::string(answer.stop ? "stop: " : "information: ") + utf8FromCp1250(answer.text) + "\n" +
         (found.setupProgram.empty() ? "" : "start: " + found.setupProgram + "\n");
}

// The head of a connection error as told(): "Chyba připojení.", the address tried and the cause, without the hint.
std::string connectionError(const std::string& address, const std::string& cause) {
  return "stop: Chyba připojení.\rAdresa: " + address + "\rPříčina: " + cause;
}

// told() cut after its first three lines (for a connection error: up to the cause).
std::string head(const std::string& text) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = text.find('\r', at + 1);
  return text.substr(0, at);
}

class VersionCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    char pattern[] = "/tmp/lunvera-update-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    publicKey.assign(crypto_sign_PUBLICKEYBYTES, '\0');
    secretKey.assign(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    context.programDirectory = dir.string() + "/";
    context.programFile = (dir / "lunvera").string();
    context.settings.host = server.host();
    context.settings.publicKey = base64(publicKey);
    std::ofstream(dir / "lunvera") << "program";
    setProgramTime(2016, 1, 4, 7, 5, 10);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Sets the program file's last-write time, in local time.
  void setProgramTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, context.programFile.c_str(), times, 0), 0);
  }
  // A version file whose second line is `line`.
  void putVersion(const std::string& line) {
    versionLine = line;
    server.put("/soubory/revivazoz.ver", {200, "[revivazoz]\r\n" + line + "\r\nrevivazoz.exe 12345\r\n"});
  }
  // The setup program: a script that leaves the mark file, and its signature (raw bytes).
  void putSetup(const std::string& signature) {
    server.put("/soubory/revivazoz.exe", {200, setupScript()});
    server.put("/soubory/revivazoz.exe.sig", {200, signature});
  }
  std::string setupScript() const { return "#!/bin/sh\necho started > '" + (dir / "mark").string() + "'\n"; }
  std::string log() const { return readFile(dir / "verze.log"); }
  // The names in the program directory, sorted, joined by blanks.
  std::string listing() const { return ::listing(dir); }

  HttpServer server;
  fs::path dir;
  std::string publicKey, secretKey;
  std::string versionLine;  // the second line of the version file served now
  UpdateContext context;
};

TEST_F(VersionCheckTest, ComparesTheReleaseTimeWithTheProgramFileTime) {
  struct Case {
    const char* name;
    std::string secondLine;
    int programSecond;  // of 2016-01-04 07:05; -1: no program file
    VersionCheck result;
    std::string localVersion, webVersion;
  };
  const Case cases[] = {
      {"equal", "lunvera.exe 2016-01-04 07:05:10.000", 10, VersionCheck::NotNewer, "2016-01-04 07:05:10",
       "2016-01-04 07:05:10"},
      {"one second later", "lunvera.exe 2016-01-04 07:05:11.000", 10, VersionCheck::Newer, "2016-01-04 07:05:10",
       "2016-01-04 07:05:11"},
      {"older release", "lunvera.exe 2016-01-04 07:05:08.000", 10, VersionCheck::NotNewer, "2016-01-04 07:05:10",
       "2016-01-04 07:05:08"},
      {"odd second reads as the even one below", "lunvera.exe 2016-01-04 07:05:11.000", 11, VersionCheck::Newer,
       "2016-01-04 07:05:10", "2016-01-04 07:05:11"},
      {"odd second, same release", "lunvera.exe 2016-01-04 07:05:10.000", 11, VersionCheck::NotNewer,
       "2016-01-04 07:05:10", "2016-01-04 07:05:10"},
      {"name in capitals", "LUNVERA.EXE 2016-01-04 07:05:12.000", 10, VersionCheck::Newer, "2016-01-04 07:05:10",
       "2016-01-04 07:05:12"},
      {"without .000", "lunvera.exe   2016-01-04 07:05:12 \t", 10, VersionCheck::Newer, "2016-01-04 07:05:10",
       "2016-01-04 07:05:12"},
      {"blanks and tabs around", "lunvera.exe\t 2016-01-04 07:05:10 .000", 10, VersionCheck::NotNewer,
       "2016-01-04 07:05:10", "2016-01-04 07:05:10"},
      {"neither marker", "2016-01-04 07:05:12", 10, VersionCheck::NotNewer, "2016-01-04 07:05:10", ""},
      {"prefix of the local version sorts first", "lunvera.exe 2016-01-04 07:05:1.000", 10, VersionCheck::NotNewer,
       "2016-01-04 07:05:10", "2016-01-04 07:05:1"},
      {"no program file", "lunvera.exe 2016-01-04 07:05:10.000", -1, VersionCheck::Newer, "1899-12-30 00:00:00",
       "2016-01-04 07:05:10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.programSecond < 0)
      fs::remove(context.programFile);
    else
      setProgramTime(2016, 1, 4, 7, 5, c.programSecond);
    putVersion(c.secondLine);
    EXPECT_EQ(versionCheck("revivazoz", "lunvera.exe", false, context), c.result);
    EXPECT_EQ(log(), "Verze programu: " + c.localVersion + "\r\nVerze internet: " + c.webVersion +
                         cz("\r\nČíslo verze programu: ") + programVersion() + "\r\n");
  }
  // Without fetching, nothing but the version file and the log is stored.
  EXPECT_EQ(listing(), "revivazoz.ver verze.log ");
}

// Without a version file the check has no answer: "Chyba připojení.", never "Není nová verze.", and no log. Below it
// the operator reads the address tried (without the credentials it may hold), the cause and what to check.
TEST_F(VersionCheckTest, NoVersionFileIsAConnectionErrorThatNamesAddressAndCause) {
  const std::string checkHost =
      "Zkontrolujte adresu serveru aktualizací: klíč Host v oddílu [Update] souboru nastavení\r" + kSettingsFile +
      "\rJe-li správná, ";
  const std::string network =
      checkHost + "zkontrolujte připojení k internetu a nastavení proxy, nebo to zkuste později.";
  const std::string status = checkHost + "zkuste to později; opakuje-li se to, oznamte to dodavateli programu.";
  const std::string transfer =
      "Linka nebo server jsou pomalé nebo nedostupné: zkuste to později. Opakuje-li se to, zkontrolujte připojení k "
      "internetu a nastavení proxy, nebo to oznamte dodavateli programu.";
  HttpReply endless{200, std::string(8192, 'x')};
  endless.endless = true;
  const unsigned closed = closedPort();
  struct Case {
    const char* name;
    std::string host;  // "": the test's server
    HttpReply reply;
    std::string cause, hint;
  };
  const Case cases[] = {
      {"no server at all",
       "127.0.0.1:" + std::to_string(closed),
       {},
       "server spojení odmítl nebo k němu nevede cesta.",
       network},
      {"not found",
       "",
       {404, "<html>lunvera.exe 2099-01-01 00:00:00.000</html>"},
       "soubor na serveru není (HTTP 404).",
       status},
      {"server error", "", {500, "oops"}, "server odpověděl chybou HTTP 500.", status},
      {"cut mid-body",
       "",
       {200, "[revivazoz]\r\nlunvera.exe 2099-01-01 00:00:00.000\r\n", 20},
       "přenos se přerušil, soubor nedošel celý.",
       transfer},
      {"endless body", "", endless, "soubor je větší, než program přijme.", transfer},
      {"credentials in the address",
       "http://lunvera:tajne@" + server.host(),
       {404, ""},
       "soubor na serveru není (HTTP 404).",
       status},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A version file of an earlier check must not be taken for a fresh one.
    std::ofstream(dir / "revivazoz.ver") << "old\r\nlunvera.exe 2099-01-01 00:00:00.000\r\n";
    UpdateContext ctx = context;
    ctx.settings.versionFileMaxBytes = 4096;
    if (!c.host.empty()) ctx.settings.host = c.host;
    server.put("/soubory/revivazoz.ver", c.reply);
    const std::string address =
        "http://" + (c.host.empty() || c.host.starts_with("http") ? server.host() : c.host) + "/soubory/revivazoz.ver";
    EXPECT_EQ(told(ctx), connectionError(address, c.cause) + "\r" + c.hint + "\n");
    EXPECT_EQ(listing(), "lunvera ");
  }

  // Any other failure in the transfer library's own words: here a redirect without end.
  server.put("/soubory/revivazoz.ver", {302, "", -1, "Location: /soubory/revivazoz.ver"});
  const std::string said = told(context);
  EXPECT_TRUE(head(said).starts_with(connectionError("http://" + server.host() + "/soubory/revivazoz.ver", "")))
      << said;
  EXPECT_NE(head(said).find("redirects"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("\r" + network + "\n")) << said;
}

// The address a message names never holds the user name and password of the settings' address.
TEST(UpdateAddress, CredentialsAreLeftOut) {
  const struct {
    const char* address;
    const char* shown;
  } cases[] = {
      {"https://user:secret@updates.example.net/soubory/revivazoz.ver",
       "https://updates.example.net/soubory/revivazoz.ver"},
      {"http://user@127.0.0.1:8080/soubory/x", "http://127.0.0.1:8080/soubory/x"},
      {"http://a@b:c@host/soubory/x", "http://host/soubory/x"},
      {"https://updates.example.net/soubory/a@b", "https://updates.example.net/soubory/a@b"},
      {"http://127.0.0.1:8080/soubory/x", "http://127.0.0.1:8080/soubory/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(addressWithoutCredentials(c.address), c.shown) << c.address;
}

// A program directory that cannot take the version file: the file error, naming the file, reaches the error box
// (with the folder in its hint) instead of a "Není nová verze.".
TEST_F(VersionCheckTest, AProgramDirectoryThatCannotBeWrittenIsAnError) {
  putVersion("lunvera.exe 2016-01-04 07:05:10.000");
  UpdateContext ctx = context;
  ctx.programDirectory = (dir / "lunvera").string() + "/";  // a file, not a folder: even root cannot write there
  try {
    checkForUpdate(ctx);
    FAIL() << "no error raised";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message(), "Cannot create file \"" + ctx.programDirectory + "revivazoz.ver\". Not a directory");
    EXPECT_EQ(e.origin().path, ctx.programDirectory + "revivazoz.ver");
  }
}

TEST_F(VersionCheckTest, VersionFileOfOneLineRaisesTheListError) {
  server.put("/soubory/revivazoz.ver", {200, "[revivazoz]\r\n"});
  try {
    checkForUpdate(context);
    FAIL() << "no error raised";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message(), "List index out of bounds (1)");
  }
  // No log is written.
  EXPECT_EQ(listing(), "lunvera revivazoz.ver ");
}

TEST_F(VersionCheckTest, NoNewVersionIsReported) {
  putVersion("lunvera.exe 2016-01-04 07:05:10.000");
  EXPECT_EQ(told(context), "information: Není nová verze.\n");
}

TEST_F(VersionCheckTest, NewVersionIsFetchedVerifiedAndReadyToStart) {
  putVersion("lunvera.exe 2016-01-04 07:05:12.000");
  putSetup(releaseSignature(secretKey, versionLine, setupScript()));

  EXPECT_EQ(told(context), "information: Nyní bude aktualizován program.\rBude proveden restart programu!\nstart: " +
                               context.programDirectory + "revivazoz.exe\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "revivazoz.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(readFile(dir / "revivazoz.exe"), setupScript());
  EXPECT_EQ(listing(), "lunvera revivazoz.exe revivazoz.ver verze.log ");

  // Every request went out without cache and as "Korvel".
  const auto requests = server.requests();
  std::string seen;
  for (const auto& r : requests)
    seen += r.target + " " + r.header("User-Agent") + " " + r.header("Cache-Control") + " " + r.header("Pragma") + "\n";
  EXPECT_EQ(seen,
            "/soubory/revivazoz.ver Korvel no-cache no-cache\n"
            "/soubory/revivazoz.exe Korvel no-cache no-cache\n"
            "/soubory/revivazoz.exe.sig Korvel no-cache no-cache\n");
}

TEST_F(VersionCheckTest, InstalledPackageOnlyReportsANewerRelease) {
  UpdateContext ctx = context;
  ctx.selfUpdate = false;
  putSetup(signWith(secretKey, setupScript()));
  struct Case {
    const char* release;
    std::string message;
  } cases[] = {
      {"2016-01-04 07:05:12",
       "information: Je k dispozici nová verze programu.\rProgram je nainstalován z balíčku: aktualizujte "
       "balíček lunvera správcem balíčků.\n"},
      {"2016-01-04 07:05:10", "information: Není nová verze.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    putVersion(std::string("lunvera.exe ") + c.release + ".000");
    EXPECT_EQ(told(ctx), c.message);
    // Neither the setup program nor its signature is fetched.
    EXPECT_EQ(listing(), "lunvera revivazoz.ver verze.log ");
  }
  std::string fetched;
  for (const auto& r : server.requests()) fetched += r.target + "\n";
  EXPECT_EQ(fetched, "/soubory/revivazoz.ver\n/soubory/revivazoz.ver\n");
}

// A copy without a release key could accept no setup program: asked to install, it says so and whom to ask before
// anything is fetched or written. Asked only to report (check-update), it reads the version file and adds that it
// cannot update itself to a newer release.
TEST_F(VersionCheckTest, WithoutAReleaseKeyNothingIsFetchedForAnInstallation) {
  putVersion("lunvera.exe 2016-01-04 07:05:12.000");
  putSetup(releaseSignature(secretKey, versionLine, setupScript()));
  const std::string cannot =
      "Tato instalace programu se nemůže sama aktualizovat: nemá klíč k ověření podpisu nových verzí.\r"
      "Novou verzi vám dodá dodavatel programu; obraťte se na něj.";
  for (const char* key : {"", " \r\n"}) {
    SCOPED_TRACE(std::string("key \"") + key + "\"");
    context.settings.publicKey = key;
    EXPECT_EQ(told(context), "stop: " + cannot + "\n");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(listing(), "lunvera ");
  }
  EXPECT_EQ(told(context, false), "information: Je k dispozici nová verze programu.\r" + cannot + "\n");
  std::string fetched;
  for (const auto& r : server.requests()) fetched += r.target + "\n";
  EXPECT_EQ(fetched, "/soubory/revivazoz.ver\n");
}

// Asked only to report (check-update without --install), the check reads the version file alone and its message
// tells what it found and how to install it, never that something was or was not installed.
TEST_F(VersionCheckTest, ReportOnlyCheckFetchesTheVersionFileAndSpeaksOfNoInstallation) {
  putSetup(releaseSignature(secretKey, "lunvera.exe 2016-01-04 07:05:12.000", setupScript()));
  const struct {
    const char* release;  // "": no version file
    std::string message;
  } cases[] = {
      {"2016-01-04 07:05:12",
       "information: Je k dispozici nová verze programu.\rNainstalujete ji příkazem lunvera check-update --install "
       "nebo tlačítkem „kontrola nové verze“ v okně programu.\n"},
      {"2016-01-04 07:05:10", "information: Není nová verze.\n"},
      {"", connectionError("http://" + server.host() + "/soubory/revivazoz.ver", "soubor na serveru není (HTTP 404).")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release);
    if (*c.release)
      putVersion(std::string("lunvera.exe ") + c.release + ".000");
    else
      server.remove("/soubory/revivazoz.ver");
    const std::string said = told(context, false);
    if (*c.release)
      EXPECT_EQ(said, c.message);
    else
      EXPECT_EQ(head(said), c.message);
    EXPECT_EQ(said.find("nainstalován"), std::string::npos);
    EXPECT_EQ(said.find("aktualizován"), std::string::npos);
    EXPECT_EQ(said.find("start:"), std::string::npos);
  }
  std::string fetched;
  for (const auto& r : server.requests()) fetched += r.target + "\n";
  EXPECT_EQ(fetched, "/soubory/revivazoz.ver\n/soubory/revivazoz.ver\n/soubory/revivazoz.ver\n");
  EXPECT_FALSE(fs::exists(dir / "revivazoz.exe"));
}

TEST_F(VersionCheckTest, Base64SignatureIsAccepted) {
  putVersion("lunvera.exe 2016-01-04 07:05:12.000");
  putSetup(base64(releaseSignature(secretKey, versionLine, setupScript())) + "\n");
  EXPECT_EQ(versionCheck("revivazoz", "lunvera.exe", true, context), VersionCheck::Newer);
  EXPECT_EQ(readFile(dir / "revivazoz.exe"), setupScript());
}

TEST_F(VersionCheckTest, UnverifiedSetupProgramIsNeitherKeptNorStarted) {
  std::string otherPublic(crypto_sign_PUBLICKEYBYTES, '\0'), otherSecret(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(otherPublic.data()),
                      reinterpret_cast<unsigned char*>(otherSecret.data()));
  struct Case {
    const char* name;
    HttpReply setup, signature;
    std::string publicKey;
    // nullptr when both files came and the signature is what failed; else the file that failed and why
    const char* failedFile;
    const char* cause;
  };
  const std::string script = setupScript();
  const std::string line = "lunvera.exe 2016-01-04 07:05:12.000";
  const std::string good = releaseSignature(secretKey, line, script);
  const std::string key = base64(publicKey);
  const Case cases[] = {
      {"signature of other bytes",
       {200, script},
       {200, releaseSignature(secretKey, line, script + "x")},
       key,
       nullptr,
       nullptr},
      {"signed by another key",
       {200, script},
       {200, releaseSignature(otherSecret, line, script)},
       key,
       nullptr,
       nullptr},
      // A downgrade: an older release's signed setup program served under a newer version file.
      {"older release under a newer version file",
       {200, script},
       {200, releaseSignature(secretKey, "lunvera.exe 2016-01-04 07:05:11.000", script)},
       key,
       nullptr,
       nullptr},
      {"signature over the program's bytes alone",
       {200, script},
       {200, signWith(secretKey, script)},
       key,
       nullptr,
       nullptr},
      // A key that is no key verifies nothing.
      {"malformed public key", {200, script}, {200, good}, "not a key", nullptr, nullptr},
      {"no signature", {200, script}, {404, ""}, key, "revivazoz.exe.sig", "soubor na serveru není (HTTP 404)."},
      {"signature cut short",
       {200, script},
       {200, good, 30},
       key,
       "revivazoz.exe.sig",
       "přenos se přerušil, soubor nedošel celý."},
      {"setup program not found",
       {404, "<html>missing</html>"},
       {200, good},
       key,
       "revivazoz.exe",
       "soubor na serveru není (HTTP 404)."},
      {"setup program cut mid-body",
       {200, script, 10},
       {200, good},
       key,
       "revivazoz.exe",
       "přenos se přerušil, soubor nedošel celý."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "mark");
    // A setup program of an earlier download must not survive a failed one.
    std::ofstream(dir / "revivazoz.exe") << "older setup";
    putVersion(line);
    server.put("/soubory/revivazoz.exe", c.setup);
    server.put("/soubory/revivazoz.exe.sig", c.signature);
    UpdateContext ctx = context;
    ctx.settings.publicKey = c.publicKey;
    const std::string said = told(ctx);
    if (c.failedFile == nullptr)
      EXPECT_EQ(said,
                "stop: Stažená nová verze není správně podepsána, proto nebyla nainstalována.\r"
                "Program zůstává v dosavadní verzi; oznamte to dodavateli programu.\n");
    else
      EXPECT_EQ(head(said), connectionError("http://" + server.host() + "/soubory/" + c.failedFile, c.cause));
    EXPECT_EQ(listing(), "lunvera revivazoz.ver verze.log ");
  }
}

// A setup program that cannot be stored (a folder stands where it goes) counts as a failed download: the
// operator reads "Chyba připojení." and nothing starts.
TEST_F(VersionCheckTest, SetupProgramThatCannotBeStoredIsAConnectionError) {
  putVersion("lunvera.exe 2016-01-04 07:05:12.000");
  putSetup(releaseSignature(secretKey, versionLine, setupScript()));
  fs::create_directories(dir / "revivazoz.exe" / "kept");
  const std::string said = told(context);
  EXPECT_TRUE(said.starts_with(connectionError("http://" + server.host() + "/soubory/revivazoz.exe",
                                               "stažený soubor nelze uložit (Cannot create file")))
      << said;
  EXPECT_TRUE(said.ends_with("\rSložka\r" + dir.string() + "\rmusí existovat a program do ní musí smět zapisovat.\n"))
      << said;
}

// A server that accepts and never answers is given up at the low-speed bound, for the version file and for the
// setup program alike; nothing is left behind.
TEST_F(VersionCheckTest, SilentServerIsGivenUpWithinTheBound) {
  context.settings.lowSpeedSeconds = 2;
  {
    SilentServer silent;
    UpdateContext ctx = context;
    ctx.settings.host = silent.host() + ":" + std::to_string(silent.port());
    const auto start = std::chrono::steady_clock::now();
    const std::string said = told(ctx);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(head(said),
              connectionError("http://" + ctx.settings.host + "/soubory/revivazoz.ver", "server neodpověděl včas."));
    EXPECT_LT(elapsed, std::chrono::seconds(15));
    EXPECT_EQ(silent.accepted(), 1);
    EXPECT_EQ(listing(), "lunvera ");
  }

  putVersion("lunvera.exe 2016-01-04 07:05:12.000");
  HttpReply silentSetup{200, setupScript()};
  silentSetup.delayMs = 5000;
  server.put("/soubory/revivazoz.exe", silentSetup);
  context.settings.lowSpeedSeconds = 1;
  EXPECT_EQ(head(told(context)),
            connectionError("http://" + server.host() + "/soubory/revivazoz.exe", "server neodpověděl včas."));
  EXPECT_EQ(listing(), "lunvera revivazoz.ver verze.log ");
}

// A body without end, or one announced larger than allowed, is refused at the size limit and leaves no file.
TEST_F(VersionCheckTest, OversizedResponsesAreRefusedAtTheLimit) {
  context.settings.versionFileMaxBytes = 4096;
  context.settings.setupMaxBytes = 1 << 20;
  HttpReply endless{200, std::string(64 * 1024, 'x')};
  endless.endless = true;

  server.put("/soubory/revivazoz.ver", endless);
  EXPECT_EQ(versionCheck("revivazoz", "lunvera.exe", true, context), VersionCheck::ConnectionError);
  EXPECT_EQ(listing(), "lunvera ");

  struct Case {
    const char* name;
    HttpReply setup;
  };
  const Case cases[] = {
      {"endless", endless},
      {"announced over the limit", {200, std::string((1 << 20) + 1, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    putVersion("lunvera.exe 2016-01-04 07:05:12.000");
    server.put("/soubory/revivazoz.exe", c.setup);
    server.put("/soubory/revivazoz.exe.sig", {200, releaseSignature(secretKey, versionLine, c.setup.body)});
    EXPECT_EQ(versionCheck("revivazoz", "lunvera.exe", true, context), VersionCheck::ConnectionError);
    EXPECT_EQ(listing(), "lunvera revivazoz.ver verze.log ");
  }
}

// Temporary files of downloads that a killed run left are removed by the next check; other files stay.
TEST_F(VersionCheckTest, LeftoversOfAKilledRunAreRemoved) {
  for (const char* name : {"revivazoz.ver.a1B2c3", "revivazoz.exe.Zz9yX8", "revivazoz.exe.sig.000000",
                           "revivazoz.ver.notes", "revivazoz.exe.a1-b2c", "other.ver.a1B2c3"})
    std::ofstream(dir / name) << "partial";
  putVersion("lunvera.exe 2016-01-04 07:05:10.000");
  EXPECT_EQ(versionCheck("revivazoz", "lunvera.exe", true, context), VersionCheck::NotNewer);
  EXPECT_EQ(listing(), "lunvera other.ver.a1B2c3 revivazoz.exe.a1-b2c revivazoz.ver revivazoz.ver.notes verze.log ");
}

// Over https the server must prove itself: a certificate the program cannot verify (its CA unknown to the system's
// trust store, or a certificate for another name) is a connection error and nothing is fetched; with the CA given
// the whole update comes over https.
TEST_F(VersionCheckTest, HttpsServerIsTrustedOnlyWhenItsCertificateVerifies) {
  const std::string release = "lunvera.exe 2016-01-04 07:05:12.000";
  auto serve = [&](HttpsServer& https) {
    https.put("/soubory/revivazoz.ver", "[revivazoz]\r\n" + release + "\r\n");
    https.put("/soubory/revivazoz.exe", setupScript());
    https.put("/soubory/revivazoz.exe.sig", releaseSignature(secretKey, release, setupScript()));
  };
  TestCa ca;
  HttpsServer https(ca);
  serve(https);
  TestCa otherName("DNS:updates.example.net");
  HttpsServer wrongName(otherName);
  serve(wrongName);

  const struct {
    const char* name;
    std::string host, caFile;
  } refused[] = {
      {"CA unknown to the system", "https://" + https.host(), ""},
      {"certificate for another name", "https://" + wrongName.host(), otherName.caFile()},
  };
  for (const auto& c : refused) {
    context.settings.host = c.host;
    context.settings.caFile = c.caFile;
    const std::string said = told(context);
    EXPECT_TRUE(said.starts_with(connectionError(
        c.host + "/soubory/revivazoz.ver", "zabezpečené spojení se nepodařilo, certifikát serveru nelze ověřit (")))
        << said;
    // The hint names the keys of the address and of the CA file.
    EXPECT_NE(said.find("\rZkontrolujte klíče Host a SslCa v oddílu [Update] souboru nastavení\r" + kSettingsFile),
              std::string::npos)
        << said;
    EXPECT_EQ(listing(), "lunvera ") << c.name;
  }

  context.settings.host = "https://" + https.host();
  context.settings.caFile = ca.caFile();
  EXPECT_EQ(told(context), "information: Nyní bude aktualizován program.\rBude proveden restart programu!\nstart: " +
                               context.programDirectory + "revivazoz.exe\n");
  EXPECT_EQ(listing(), "lunvera revivazoz.exe revivazoz.ver verze.log ");
  EXPECT_EQ(readFile(dir / "revivazoz.exe"), setupScript());
  EXPECT_TRUE(server.requests().empty());  // nothing went to the plain server
}

}  // namespace
