// TLS on the web connection against real MariaDB servers with and without TLS, seen through the link
// simulator's byte log: what each SslMode accepts and refuses (refusals come before any statement), and a whole
// import and upload of the sample school that leaves no statement text on the wire and the same end state as a
// run in clear, with and without compression.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/error.h"
#include "db/components.h"
#include "import/change_import.h"
#include "link_relay.h"
#include "shell/run_context.h"
#include "support/files.h"
#include "support/https_server.h"
#include "support/recording_shell.h"
#include "support/sample_files.h"
#include "support/scoped_mariadb.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"
#include "upload/upload_run.h"

namespace {

// The servers every case here uses, started once: one offering TLS with a certificate for 127.0.0.1 and
// localhost, one whose certificate names another host, and a CA that signed neither.
struct TlsServers {
  ScopedMariaDb tls{"IP:127.0.0.1,DNS:localhost"};
  ScopedMariaDb otherName{"DNS:db.example.net"};
  TestCa otherCa;
};

// Started by the first case that needs them; stopped at the process's end, as the servers outlive it otherwise.
TlsServers& servers() {
  static TlsServers instance;
  return instance;
}

// How many statements the web user has sent to the server of `db` so far (its general log).
int statementsLogged(WebDb& db) {
  return std::stoi(
      db.query("SELECT COUNT(*) FROM mysql.general_log WHERE command_type='Query' AND user_host LIKE "
               "'dazedivEZE%'"));
}

struct ModeCase {
  const char* name;
  SslMode mode;
  enum Server { Plain, Tls, OtherName } server;
  enum Ca { None, TestCa, OtherCa, Missing } ca;
  const char* outcome;  // "clear", "encrypted", or the refusal's message
};

TEST(WebTls, EachModeAgainstServersWithAndWithoutTls) {
  TlsServers& s = servers();
  const char* const noTls = "SQL Error: TLS/SSL error: SSL is required, but the server does not support it";
  const ModeCase cases[] = {
      {"disabled, plain server", SslMode::Disabled, ModeCase::Plain, ModeCase::None, "clear"},
      {"disabled, TLS server", SslMode::Disabled, ModeCase::Tls, ModeCase::None, "clear"},
      {"preferred, plain server", SslMode::Preferred, ModeCase::Plain, ModeCase::None, "clear"},
      {"preferred, TLS server", SslMode::Preferred, ModeCase::Tls, ModeCase::None, "encrypted"},
      {"preferred, unverifiable certificate", SslMode::Preferred, ModeCase::OtherName, ModeCase::OtherCa, "encrypted"},
      {"required, TLS server", SslMode::Required, ModeCase::Tls, ModeCase::None, "encrypted"},
      {"required, plain server", SslMode::Required, ModeCase::Plain, ModeCase::None, noTls},
      {"verify CA, test CA", SslMode::VerifyCa, ModeCase::Tls, ModeCase::TestCa, "encrypted"},
      {"verify CA, another host's certificate", SslMode::VerifyCa, ModeCase::OtherName, ModeCase::TestCa, "encrypted"},
      {"verify CA, another CA", SslMode::VerifyCa, ModeCase::Tls, ModeCase::OtherCa,
       "SQL Error: TLS/SSL error: self-signed certificate in certificate chain"},
      {"verify CA, system trust store", SslMode::VerifyCa, ModeCase::Tls, ModeCase::None,
       "SQL Error: TLS/SSL error: self-signed certificate in certificate chain"},
      {"verify CA, plain server", SslMode::VerifyCa, ModeCase::Plain, ModeCase::TestCa, noTls},
      {"verify identity, test CA", SslMode::VerifyIdentity, ModeCase::Tls, ModeCase::TestCa, "encrypted"},
      {"verify identity, another host's certificate", SslMode::VerifyIdentity, ModeCase::OtherName, ModeCase::TestCa,
       "SQL Error: TLS/SSL error: Validation of SSL server certificate failed"},
      {"verify identity, another CA", SslMode::VerifyIdentity, ModeCase::Tls, ModeCase::OtherCa,
       "SQL Error: TLS/SSL error: self-signed certificate in certificate chain"},
      {"verify identity, system trust store", SslMode::VerifyIdentity, ModeCase::Tls, ModeCase::None,
       "SQL Error: TLS/SSL error: self-signed certificate in certificate chain"},
      {"verify identity, plain server", SslMode::VerifyIdentity, ModeCase::Plain, ModeCase::TestCa, noTls},
      {"verify identity, CA file missing", SslMode::VerifyIdentity, ModeCase::Tls, ModeCase::Missing,
       "Cannot open file \"/nonexistent/ca.pem\". No such file or directory"},
  };
  WebDb plain;
  WebDb tls(s.tls.dir());
  WebDb otherName(s.otherName.dir());
  QTemporaryDir logs;
  int k = 0;
  for (const ModeCase& c : cases) {
    WebDb& db = c.server == ModeCase::Plain ? plain : c.server == ModeCase::Tls ? tls : otherName;
    const std::string log = logs.path().toStdString() + "/link" + std::to_string(k++);
    LinkRelay relay({"127.0.0.1", static_cast<int>(db.port()), 0, 0, 0, log});
    WebSettings settings = db.settings();
    settings.port = relay.port();
    settings.compress = false;
    settings.sslMode = c.mode;
    settings.sslCa = c.ca == ModeCase::TestCa    ? (c.server == ModeCase::OtherName ? s.otherName : s.tls).caFile()
                     : c.ca == ModeCase::OtherCa ? s.otherCa.caFile()
                     : c.ca == ModeCase::Missing ? "/nonexistent/ca.pem"
                                                 : "";
    const int loggedBefore = c.server == ModeCase::Plain ? 0 : statementsLogged(db);
    WebConnection web(settings);
    std::string outcome;
    try {
      web.open();
      outcome = web.tlsCipher().empty() ? "clear" : "encrypted";
      EXPECT_EQ(web.execute("SELECT 'ok'").cells, std::vector<std::string>{"ok"}) << c.name;
    } catch (const AppError& e) {
      outcome = e.message();
      if (c.ca == ModeCase::Missing)
        EXPECT_EQ(e.origin().kind, ErrorOrigin::Kind::File) << c.name;
      else
        EXPECT_TRUE(e.origin().tls && e.origin().connecting) << c.name;
      EXPECT_FALSE(web.connected()) << c.name;
      // Nothing was sent after the login: the plain server's bytes show no statement, the TLS servers log none.
      if (c.server == ModeCase::Plain)
        EXPECT_EQ(std::string::npos, readFile(log).find("SET CHARACTER SET")) << c.name;
      else
        EXPECT_EQ(loggedBefore, statementsLogged(db)) << c.name;
    }
    EXPECT_EQ(c.outcome, outcome) << c.name;
    // What crossed the link agrees: a query's text is readable exactly when the connection is in clear.
    if (outcome == "clear" || outcome == "encrypted")
      EXPECT_EQ(outcome == "clear", readFile(log).find("SELECT 'ok'") != std::string::npos) << c.name;
  }
}

TEST(WebTls, ModeNamesReadInAnyCase) {
  const struct {
    const char* text;
    std::optional<SslMode> mode;
  } cases[] = {
      {"DISABLED", SslMode::Disabled},
      {"preferred", SslMode::Preferred},
      {" Required ", SslMode::Required},
      {"verify_ca", SslMode::VerifyCa},
      {"VERIFY_IDENTITY", SslMode::VerifyIdentity},
      {"", std::nullopt},
      {"VERIFY-CA", std::nullopt},
      {"yes", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.mode, sslModeFromText(c.text)) << c.text;
    if (c.mode) EXPECT_EQ(sslModeFromText(sslModeText(*c.mode)), c.mode) << c.text;
  }
}

// ---- the sample school end to end ----

struct RunResult {
  std::string endState;
  std::string wire;                 // the byte log of the web link
  std::vector<std::string> upload;  // the statements the server logged for the upload's connection
  std::string boxes;
};

// Imports and uploads the sample school over the link simulator into a fresh database of `serverDir` with the
// given web settings (host, port and database are filled in).
RunResult importAndUpload(const std::string& serverDir, WebSettings web, const SampleFiles& sample) {
  ScopedWorkDir work;
  WebDb db(serverDir);
  db.exec(sample.web);
  TdsServer canteen(sample.canteen);
  const std::string log = work.file("link.log");
  RunResult result;
  {
    LinkRelay relay({"127.0.0.1", static_cast<int>(db.port()), 0, 0, 0, log});
    web.host = db.host();
    web.port = relay.port();
    web.database = db.database();
    web.user = db.user();
    web.password = db.password();
    Components c(web, canteen.settings());
    RecordingShell shell;
    shell.answers.push_back(BoxAnswer::No);  // no protocol shown after the import
    changeImport(shell, c, {.ico = "60418273"});
    c.ZConnection1.close();  // the upload opens a connection of its own, so its statements can be told apart
    uploadRun(shell, c);
    result.boxes = shell.boxText();
    result.upload = db.statementsOf(c.ZConnection1.threadId());
    c.ZConnection1.close();
    c.ZConnection22.close();
  }
  result.wire = readFile(log);
  result.endState = sampleSchoolEndState(db, canteen) +
                    "zmeny unread: " + db.query("SELECT COUNT(*) FROM zmeny WHERE precteno IS NULL AND ICO='60418273'");
  return result;
}

// A new diner's web password, as the canteen holds it (UTF-8).
std::string aDinersPassword(const SampleFiles& sample) {
  TdsServer canteen(sample.canteen);
  const std::string rows = canteen.query("select heslo from dba.kqzaci where PRECTENO = null and ident > 10");
  const std::string password = rows.substr(rows.find('\n') + 1, 6);
  if (password.size() != 6) throw std::runtime_error("no diner's password in " + rows);
  return password;
}

TEST(WebTls, SampleSchoolEncryptedLeavesNoStatementOnTheWireAndTheSameEndState) {
  TlsServers& s = servers();
  const SampleFiles sample = sampleSchool();
  const std::string password = aDinersPassword(sample);
  const char* const success =
      "box confirmation: Změny zapsány. Zobrazit protokol?\nbox information: Přeneseno na server.\n";

  WebSettings clear;
  clear.compress = false;
  clear.sslMode = SslMode::Disabled;
  const RunResult reference = importAndUpload(s.tls.dir(), clear, sample);
  ASSERT_EQ(success, reference.boxes);
  // In clear the texts are there to be found, so finding none below means something.
  for (const std::string& text : {std::string("zmeny"), std::string("INSERT into zaci"), password})
    EXPECT_NE(std::string::npos, reference.wire.find(text)) << text;

  for (const SslMode mode : {SslMode::Required, SslMode::VerifyIdentity}) {
    WebSettings encrypted;
    encrypted.compress = false;  // compression alone would hide most text
    encrypted.sslMode = mode;
    encrypted.sslCa = s.tls.caFile();
    const RunResult run = importAndUpload(s.tls.dir(), encrypted, sample);
    EXPECT_EQ(success, run.boxes) << sslModeText(mode);
    for (const std::string& text : {std::string("zmeny"), std::string("INSERT into zaci"), password})
      EXPECT_EQ(std::string::npos, run.wire.find(text)) << sslModeText(mode) << ": " << text;
    EXPECT_EQ(reference.endState, run.endState) << sslModeText(mode);
  }
}

// Compression inside TLS, with a packet limit that makes the upload cut its INSERTs and join its statements into
// several multi-statement requests.
TEST(WebTls, CompressedUploadWithSplitInsertsAndBatchesOverTls) {
  TlsServers& s = servers();
  const SampleFiles sample = sampleSchool();
  WebSettings clear;
  clear.sslMode = SslMode::Disabled;
  const RunResult reference = importAndUpload(s.tls.dir(), clear, sample);

  WebDb root(s.tls.dir());
  root.exec("SET GLOBAL max_allowed_packet=4096");
  WebSettings encrypted;
  encrypted.compress = true;
  encrypted.sslMode = SslMode::VerifyIdentity;
  encrypted.sslCa = s.tls.caFile();
  const RunResult run = importAndUpload(s.tls.dir(), encrypted, sample);
  root.exec("SET GLOBAL max_allowed_packet=16777216");

  EXPECT_EQ("box confirmation: Změny zapsány. Zobrazit protokol?\nbox information: Přeneseno na server.\n", run.boxes);
  EXPECT_EQ(reference.endState, run.endState);
  size_t insertsIntoPrehled = 0;
  for (const std::string& statement : run.upload)
    if (statement.rfind("INSERT into prehled", 0) == 0) ++insertsIntoPrehled;
  EXPECT_GT(insertsIntoPrehled, 1u) << "the servings' INSERT was not cut";
  EXPECT_EQ(std::string::npos, run.wire.find("prehled"));
}

}  // namespace
