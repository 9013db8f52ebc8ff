// Import and upload of the sample school through the window's buttons: what both servers receive, request by
// request, against a golden file.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "app/window/tform1.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "support/box_answerer.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"

TEST(WindowTransfer, ImportAndUploadSendWhatTheGoldenFileHolds) {
  ScopedWorkDir dir;
  const std::string command = std::string(SAMPLE_SCHOOL) + " --size small --today 2015-12-21 --web " +
                              dir.file("web.sql") + " --canteen " + dir.file("canteen.sql");
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  WebDb web;
  web.exec(readFile(dir.file("web.sql")));
  TdsServer canteen(readFile(dir.file("canteen.sql")));
  canteen.clearLog();
  const std::string ini = dir.file("lunvera.ini");
  std::ofstream(ini, std::ios::binary) << "[LogONms]\r\nIP=" << canteen.host() << "\r\nUser=" << canteen.user()
                                       << "\r\nPassword=" << canteen.password() << "\r\nSQLport=" << canteen.port()
                                       << "\r\nDatabase=" << canteen.database() << "\r\n[Web]\r\nHost=" << web.host()
                                       << "\r\nPort=" << web.port() << "\r\nUser=" << web.settings().user
                                       << "\r\nPassword=" << web.settings().password
                                       << "\r\nDatabase=" << web.database() << "\r\n";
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
