// Import and upload of the sample school through the window's buttons: what both servers receive, request by
// request, against a golden file.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/window/tform1.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "db/web_connection.h"
#include "support/box_answerer.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"
#include "support/silent_server.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

// The sample school's databases, made by the generator in `dir`.
struct SampleSchool {
  explicit SampleSchool(const ScopedWorkDir& dir) {
    const std::string command = std::string(SAMPLE_SCHOOL) + " --size small --today 2015-12-21 --web " +
                                dir.file("web.sql") + " --canteen " + dir.file("canteen.sql");
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    web.exec(readFile(dir.file("web.sql")));
    canteen = std::make_unique<TdsServer>(readFile(dir.file("canteen.sql")));
    canteen->clearLog();
  }
  WebDb web;
  std::unique_ptr<TdsServer> canteen;
};

// A settings file in `dir` for the sample's servers and the school `ico`, the sample school's by default.
std::string writeSettings(const ScopedWorkDir& dir, SampleSchool& s, const std::string& ico = "60418273") {
  const std::string ini = dir.file("lunvera.ini");
  std::ofstream(ini, std::ios::binary) << "[LogONms]\r\n"
                                       << "ICO=" << ico << "\r\nIP=" << s.canteen->host()
                                       << "\r\nUser=" << s.canteen->user() << "\r\nPassword=" << s.canteen->password()
                                       << "\r\nSQLport=" << s.canteen->port()
                                       << "\r\nDatabase=" << s.canteen->database()
                                       << "\r\n[Web]\r\nHost=" << s.web.host() << "\r\nPort=" << s.web.port()
                                       << "\r\nUser=" << s.web.settings().user
                                       << "\r\nPassword=" << s.web.settings().password
                                       << "\r\nDatabase=" << s.web.database() << "\r\n";
  return ini;
}

}  // namespace

TEST(WindowTransfer, ImportAndUploadSendWhatTheGoldenFileHolds) {
  ScopedWorkDir dir;
  SampleSchool sample(dir);
  WebDb& web = sample.web;
  TdsServer& canteen = *sample.canteen;
  const std::string ini = writeSettings(dir, sample);
  setClockForTesting(encodeDateTime({2015, 12, 21, 10, 0, 0}));

  TForm1 form(ini);
  form.show();
  std::string boxes;
  {
    BoxAnswerer answerer;  // "Ne" to showing the import's protocol
    form.Button1->click();
    form.Button2->click();
    boxes = answerer.seen;
  }
  setClockForTesting(-1);
  EXPECT_EQ(boxes, "Změny zapsány. Zobrazit protokol?\nPřeneseno na server.\n");

  // Every request as sent (the web ones read back from cp1250), one after the other; the canteen's own time,
  // which the upload writes back as the read mark, masked.
  std::string sent;
  for (const std::string& request : web.statementsOf(form.components().ZConnection1.threadId()))
    sent += "web> " + utf8FromCp1250(request) + "\n";
  const std::regex canteenTime("PRECTENO='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+'");
  for (const std::string& batch : canteen.batches())
    sent += "canteen> " + std::regex_replace(batch, canteenTime, "PRECTENO='<GETDATE>'") + "\n";
  // The test's web database has a name of its own; the run lock names it.
  for (size_t at; (at = sent.find(web.database())) != std::string::npos;)
    sent.replace(at, web.database().size(), "<stravne>");
  const std::string golden = std::string(LUNVERA_SOURCE_DIR) + "/tests/data/window_transfer_golden.txt";
  const std::string actual = std::string(LUNVERA_BINARY_DIR) + "/window_transfer_sent.txt";
  std::ofstream(actual, std::ios::binary) << sent;
  EXPECT_EQ(sent, readFile(golden)) << "what was sent: " << actual;
}

// The sample school under an ICO one digit off, which the web has no skola row for: both transfers are refused
// before anything is written, the status line says how to try again, and neither server receives a write.
TEST(WindowTransfer, AnUnknownSchoolIsRefusedByImportAndUpload) {
  ScopedWorkDir dir;
  SampleSchool sample(dir);
  const std::string ini = writeSettings(dir, sample, "60418281");
  const std::string before = sample.web.query("SELECT * FROM skola") + sample.web.query("SELECT count(*) FROM zmeny") +
                             sample.web.query("SELECT count(*) FROM uhrady");

  TForm1 form(ini);
  form.show();
  std::string boxes;
  {
    BoxAnswerer answerer;
    form.Button1->click();
    form.Button2->click();
    boxes = answerer.seen;
  }
  const std::string refusal =
      "Webová databáze nezná školu s IČO 60418281: tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani "
      "odesláno.\nZkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n" +
      ini +
      "\nJe-li IČO správné, školu do webové databáze zaregistruje poskytovatel webové služby: obraťte se na něj.\n";
  EXPECT_EQ(boxes, refusal + refusal);
  EXPECT_EQ(form.Label1->text().toStdString(), "Pro nový pokus program zavřete a spusťte znovu.");

  std::string sent;
  for (const std::string& request : sample.web.statementsOf(form.components().ZConnection1.threadId()))
    sent += utf8FromCp1250(request) + "\n";
  // Each run holds the school's lock on the web server while it runs, its session bounded to three idle minutes.
  const std::string lock = "('lunvera." + form.components().ZConnection1.settings().database + ".60418281'";
  EXPECT_EQ(sent,
            "SET CHARACTER SET cp1250\n"
            "SET SESSION wait_timeout=180\n"
            "SELECT GET_LOCK" +
                lock +
                ",0)\n"
                "select count(*) as pocet from zmeny WHERE precteno is null and ICO='60418281'\n"
                "select * from skola WHERE ICO='60418281'\n"
                "SELECT RELEASE_LOCK" +
                lock +
                ")\n"
                "SET SESSION wait_timeout=@@GLOBAL.wait_timeout\n"
                "SET SESSION wait_timeout=180\n"
                "SELECT GET_LOCK" +
                lock +
                ",0)\n"
                "select * from skola WHERE ICO='60418281'\n"
                "SELECT RELEASE_LOCK" +
                lock +
                ")\n"
                "SET SESSION wait_timeout=@@GLOBAL.wait_timeout\n");
  EXPECT_EQ(sample.web.query("SELECT * FROM skola") + sample.web.query("SELECT count(*) FROM zmeny") +
                sample.web.query("SELECT count(*) FROM uhrady"),
            before);
  EXPECT_TRUE(sample.canteen->batches().empty());
}

namespace {

// Every text the status line shows while `click` runs, each once, in order (UTF-8), sampled as the window's event
// loop turns.
std::vector<std::string> statusLinesDuring(TForm1& form, const std::function<void()>& click) {
  std::vector<std::string> lines;
  QTimer sampler;
  sampler.setInterval(50);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const std::string text = form.Label1->text().toStdString();
    if (lines.empty() || lines.back() != text) lines.push_back(text);
  });
  sampler.start();
  click();
  lines.push_back(form.Label1->text().toStdString());
  return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// After each transfer the status line says what the buttons allow: import first after a refused upload, the
// upload next after an import, a new start after the upload that leaves both buttons grey.
TEST(WindowTransfer, StatusLineSaysWhatTheButtonsAllow) {
  ScopedWorkDir dir;
  SampleSchool sample(dir);
  TForm1 form(writeSettings(dir, sample));
  form.show();
  BoxAnswerer answerer;
  struct Step {
    QPushButton* button;
    const char* status;
    bool importEnabled, uploadEnabled;
  } steps[] = {
      {form.Button2, "Nejprve načtěte změny z internetu, potom data odešlete znovu.", true, true},
      {form.Button1, "Hotovo. Data lze nyní odeslat na internet.", true, true},
      {form.Button2, "Hotovo. Pro další přenos program zavřete a spusťte znovu.", false, false},
  };
  for (const Step& step : steps) {
    step.button->click();
    EXPECT_EQ(form.Label1->text().toStdString(), step.status);
    EXPECT_EQ(form.Button1->isEnabled(), step.importEnabled) << step.status;
    EXPECT_EQ(form.Button2->isEnabled(), step.uploadEnabled) << step.status;
  }
  EXPECT_NE(answerer.seen.find("Na serveru jsou změny, proveďte příjem dat."), std::string::npos) << answerer.seen;
  EXPECT_NE(answerer.seen.find("Přeneseno na server."), std::string::npos) << answerer.seen;
}

// A late database call shows on the status line what it waits for and how long of its limit: a web statement
// behind another session's table lock, a canteen that accepts and never answers the login. The box then says
// within how many seconds the server did not answer.
TEST(WindowTransfer, StatusLineTellsWhatALateDatabaseCallWaitsFor) {
  ScopedWorkDir dir;
  SampleSchool sample(dir);
  SilentServer silent;
  const std::string ini = writeSettings(dir, sample);
  std::string text = readFile(ini);
  const std::string port = "SQLport=" + std::to_string(sample.canteen->port());
  text.replace(text.find(port), port.size(), "SQLport=" + std::to_string(silent.port()) + "\r\nConnectTimeout=4");
  text += "StatementTimeout=5\r\n";
  std::ofstream(ini, std::ios::binary) << text;

  std::vector<std::string> web, canteen;
  std::string boxes;
  {
    TForm1 form(ini);
    form.show();
    BoxAnswerer answerer;
    canteen = statusLinesDuring(form, [&] { form.Button1->click(); });
    boxes = answerer.seen;
  }
  EXPECT_TRUE(contains(canteen, "připojuji se k databázi jídelny …")) << ::testing::PrintToString(canteen);
  EXPECT_TRUE(contains(canteen, "připojuji se k databázi jídelny … 3 s z 4 s")) << ::testing::PrintToString(canteen);
  // The import's button stays grey after its failure; the upload's is still offered.
  EXPECT_EQ(canteen.back(), "Pro nový příjem změn program zavřete a spusťte znovu.");
  EXPECT_NE(boxes.find("neodpověděla do 4 s."), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("Do databáze jídelny se nic nezapsalo"), std::string::npos) << boxes;
  EXPECT_EQ(silent.accepted(), 1);

  {
    TForm1 form(ini);
    form.show();
    WebConnection holder(sample.web.settings());
    holder.execute("LOCK TABLES zmeny WRITE");
    BoxAnswerer answerer;
    web = statusLinesDuring(form, [&] { form.Button1->click(); });
    holder.close();
    boxes = answerer.seen;
  }
  EXPECT_TRUE(contains(web, "čekám na webovou databázi: 3 s z 5 s")) << ::testing::PrintToString(web);
  EXPECT_TRUE(contains(web, "čekám na webovou databázi: 4 s z 5 s")) << ::testing::PrintToString(web);
  EXPECT_NE(boxes.find("neodpověděla do 5 s."), std::string::npos) << boxes;
}
