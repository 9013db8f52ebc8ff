// TLS on the canteen connection against the TDS test server not supporting, offering and requiring encryption,
// seen through the link simulator's byte log: what each SslMode encrypts (the login, the whole session or
// nothing) and what it refuses, before any statement.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/platform.h"
#include "db/canteen_connection.h"
#include "db/components.h"
#include "import/change_import.h"
#include "link_relay.h"
#include "shell/run_context.h"
#include "support/files.h"
#include "support/https_server.h"
#include "support/recording_shell.h"
#include "support/sample_files.h"
#include "support/scoped_work_dir.h"
#include "support/system_trust.h"
#include "support/tds_server.h"
#include "support/web_server.h"
#include "upload/upload_run.h"

namespace {

const char* const kUser = "kuchar_tls";
const char* const kPassword = "Heslo#4711";

// `text` as it travels in TDS: UCS-2, little-endian (ASCII texts only).
std::string ucs2(const std::string& text) {
  std::string out;
  for (char c : text) out += std::string{c, '\0'};
  return out;
}

// A LOGIN7 password as it travels unencrypted: each UCS-2 byte with its halves swapped and XOR 0xA5.
std::string scrambled(const std::string& password) {
  std::string out = ucs2(password);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    c = static_cast<char>((((b & 0x0F) << 4) | (b >> 4)) ^ 0xA5);
  }
  return out;
}

TdsSession encrypting(const std::string& encryption, const TestCa& ca) {
  TdsSession session;
  session.encryption = encryption;
  session.certFile = ca.certFile();
  session.keyFile = ca.keyFile();
  return session;
}

// The servers every case uses, started once: a certificate for 127.0.0.1 and localhost, one for another name
// (signed by a CA of its own), and a CA that signed neither.
struct Servers {
  TestCa ca;
  TestCa otherName{"DNS:db.example.net"};
  TestCa otherCa;
  TdsServer plain{"", kUser, kPassword};
  TdsServer offer{"", kUser, kPassword, "TORAS_RADAZAD_BRELO", encrypting("offer", ca)};
  TdsServer require{"", kUser, kPassword, "TORAS_RADAZAD_BRELO", encrypting("require", ca)};
  TdsServer offerOtherName{"", kUser, kPassword, "TORAS_RADAZAD_BRELO", encrypting("offer", otherName)};
};

struct ModeCase {
  const char* name;
  SslMode mode;
  enum Server { Plain, Offer, Require, OtherName } server;
  enum Ca { None, TestCa, OtherCa, Missing, AwkwardPath } ca;
  const char* outcome;  // "clear", "login encrypted", "encrypted", or the refusal's message
};

TEST(CanteenTls, EachModeAgainstServersWithAndWithoutEncryption) {
  Servers s;
  const char* const refused = "REFUSED";
  const ModeCase cases[] = {
      {"disabled, plain server", SslMode::Disabled, ModeCase::Plain, ModeCase::None, "clear"},
      {"disabled, server offering", SslMode::Disabled, ModeCase::Offer, ModeCase::None, "clear"},
      {"disabled, server requiring", SslMode::Disabled, ModeCase::Require, ModeCase::None, refused},
      {"preferred, plain server", SslMode::Preferred, ModeCase::Plain, ModeCase::None, "clear"},
      {"preferred, server offering", SslMode::Preferred, ModeCase::Offer, ModeCase::None, "login encrypted"},
      {"preferred, server requiring", SslMode::Preferred, ModeCase::Require, ModeCase::None, "encrypted"},
      {"preferred, unverifiable certificate", SslMode::Preferred, ModeCase::OtherName, ModeCase::OtherCa,
       "login encrypted"},
      {"required, server offering", SslMode::Required, ModeCase::Offer, ModeCase::None, "encrypted"},
      {"required, server requiring", SslMode::Required, ModeCase::Require, ModeCase::None, "encrypted"},
      {"required, plain server", SslMode::Required, ModeCase::Plain, ModeCase::None, refused},
      {"verify CA, test CA", SslMode::VerifyCa, ModeCase::Offer, ModeCase::TestCa, "encrypted"},
      {"verify CA, another host's certificate", SslMode::VerifyCa, ModeCase::OtherName, ModeCase::TestCa, "encrypted"},
      {"verify CA, another CA", SslMode::VerifyCa, ModeCase::Offer, ModeCase::OtherCa, refused},
      {"verify CA, system trust store", SslMode::VerifyCa, ModeCase::Offer, ModeCase::None, refused},
      {"verify CA, plain server", SslMode::VerifyCa, ModeCase::Plain, ModeCase::TestCa, refused},
      {"verify identity, test CA", SslMode::VerifyIdentity, ModeCase::Require, ModeCase::TestCa, "encrypted"},
      {"verify identity, another host's certificate", SslMode::VerifyIdentity, ModeCase::OtherName, ModeCase::TestCa,
       refused},
      {"verify identity, another CA", SslMode::VerifyIdentity, ModeCase::Offer, ModeCase::OtherCa, refused},
      {"verify identity, CA file missing", SslMode::VerifyIdentity, ModeCase::Offer, ModeCase::Missing,
       "Cannot open file \"/nonexistent/ca.pem\". No such file or directory"},
      // FreeTDS's configuration would end the path at ';' or '#' and fold the double space.
      {"verify identity, CA path with ';', '#' and two spaces", SslMode::VerifyIdentity, ModeCase::Require,
       ModeCase::AwkwardPath, "encrypted"},
  };
  QTemporaryDir logs;
  const std::string awkwardCa = logs.path().toStdString() + "/CA; #1  kopie/ca.pem";
  std::filesystem::create_directory(nativePath(logs.path().toStdString() + "/CA; #1  kopie"));
  std::filesystem::copy_file(nativePath(s.ca.caFile()), nativePath(awkwardCa));
  int k = 0;
  for (const ModeCase& c : cases) {
    TdsServer& server = c.server == ModeCase::Plain     ? s.plain
                        : c.server == ModeCase::Offer   ? s.offer
                        : c.server == ModeCase::Require ? s.require
                                                        : s.offerOtherName;
    server.clearLog();
    const std::string log = logs.path().toStdString() + "/link" + std::to_string(k++);
    LinkRelay relay({"127.0.0.1", server.port(), 0, 0, 0, log});
    CanteenSettings settings = server.settings();
    settings.port = relay.port();
    settings.sslMode = c.mode;
    settings.sslCa = c.ca == ModeCase::TestCa        ? (c.server == ModeCase::OtherName ? s.otherName : s.ca).caFile()
                     : c.ca == ModeCase::OtherCa     ? s.otherCa.caFile()
                     : c.ca == ModeCase::Missing     ? "/nonexistent/ca.pem"
                     : c.ca == ModeCase::AwkwardPath ? awkwardCa
                                                     : "";
    CanteenConnection canteen(settings);
    std::string outcome;
    try {
      canteen.open();
      const ResultSet rows = canteen.execute("select 'ok' as stav");
      EXPECT_EQ(rows.cells, std::vector<std::string>{"ok"}) << c.name;
      canteen.close();
      const std::string wire = readFile(log);
      const bool loginClear = wire.find(ucs2(kUser)) != std::string::npos;
      EXPECT_EQ(loginClear, wire.find(scrambled(kPassword)) != std::string::npos) << c.name;
      const bool statementClear = wire.find(ucs2("select 'ok' as stav")) != std::string::npos;
      outcome = loginClear && statementClear ? "clear"
                : statementClear             ? "login encrypted"
                : !loginClear                ? "encrypted"
                                             : "login in clear, statements encrypted";
    } catch (const AppError& e) {
      outcome = e.message();
      if (c.ca == ModeCase::Missing) {
        EXPECT_EQ(e.origin().kind, ErrorOrigin::Kind::File) << c.name;
      } else {
        EXPECT_TRUE(e.origin().tls && e.origin().connecting) << c.name << ": " << e.message();
        // The library's words name the server by its address.
        EXPECT_NE(std::string::npos, e.message().find("(127.0.0.1:" + std::to_string(relay.port()) + ")"))
            << c.name << ": " << e.message();
        outcome = refused;
      }
      EXPECT_FALSE(canteen.connected()) << c.name;
      EXPECT_TRUE(server.batches().empty()) << c.name;  // refused before any statement
    }
    EXPECT_EQ(c.outcome, outcome) << c.name;
  }
}

// VERIFY_IDENTITY without SslCa trusts what the system trusts: on Windows its root store, which FreeTDS's
// OpenSSL cannot read itself. The CA file made from it is gone after the login.
TEST(CanteenTls, VerifyIdentityWithoutSslCaTrustsTheSystemStore) {
  TestCa ca;
  SystemTrust trust(ca.caFile());
  if (!trust.trusted()) GTEST_SKIP() << "the system's trust store is not the test's to change here";
  TdsServer server("", kUser, kPassword, "TORAS_RADAZAD_BRELO", encrypting("offer", ca));
  CanteenSettings settings = server.settings();
  settings.sslMode = SslMode::VerifyIdentity;
  CanteenConnection canteen(settings);
  canteen.open();
  EXPECT_EQ(canteen.execute("select 'ok' as stav").cells, std::vector<std::string>{"ok"});
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(nativePath(userStateDirectory() + "lunvera")))
    if (entry.path().filename().string().rfind("freetds-" + std::to_string(processId()) + "-", 0) == 0)
      left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// ---- the sample school end to end ----

struct RunResult {
  std::string endState;
  std::string wire;  // the byte log of the canteen link
  std::string boxes;
};

// Imports and uploads the sample school with the canteen server started with `session`, reached over the link
// simulator with the given mode.
RunResult importAndUpload(const SampleFiles& sample, TdsSession session, SslMode mode, const std::string& ca) {
  ScopedWorkDir work;
  WebDb db;
  db.exec(sample.web);
  TdsServer canteen(sample.canteen, "sa", "Kpt#5093", "TORAS_RADAZAD_BRELO", session);
  const std::string log = work.file("link.log");
  RunResult result;
  {
    LinkRelay relay({"127.0.0.1", canteen.port(), 0, 0, 0, log});
    CanteenSettings settings = canteen.settings();
    settings.port = relay.port();
    settings.sslMode = mode;
    settings.sslCa = ca;
    Components c(db.settings(), settings);
    RecordingShell shell;
    shell.answers.push_back(BoxAnswer::No);  // no protocol shown after the import
    changeImport(shell, c, {.ico = "60418273"});
    uploadRun(shell, c);
    result.boxes = shell.boxText();
    c.ZConnection1.close();
    c.ZConnection22.close();
  }
  result.wire = readFile(log);
  result.endState = sampleSchoolEndState(db, canteen);
  return result;
}

TEST(CanteenTls, SampleSchoolEncryptedLeavesNoStatementOnTheWireAndTheSameEndState) {
  const SampleFiles sample = sampleSchool();
  TestCa ca;
  const char* const success =
      "box confirmation: Změny zapsány. Zobrazit protokol?\nbox information: Přeneseno na server.\n";
  // Statement texts of the import and the upload as they cross the canteen link.
  const std::vector<std::string> texts = {ucs2("dba.kqzmeny"), ucs2("dba.kqzaci"), ucs2("sa")};

  const RunResult reference = importAndUpload(sample, {}, SslMode::Disabled, "");
  ASSERT_EQ(success, reference.boxes);
  for (const std::string& text : texts) EXPECT_NE(std::string::npos, reference.wire.find(text));

  for (const char* server : {"offer", "require"}) {
    const RunResult run = importAndUpload(sample, encrypting(server, ca), SslMode::VerifyIdentity, ca.caFile());
    EXPECT_EQ(success, run.boxes) << server;
    for (const std::string& text : texts) EXPECT_EQ(std::string::npos, run.wire.find(text)) << server;
    EXPECT_EQ(reference.endState, run.endState) << server;
  }
}

}  // namespace
