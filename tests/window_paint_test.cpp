// Painting as a person sees it: the main window on a real X display (Xvfb) under a window manager (openbox),
// looked at from outside the program while an operation waits on a slow or silent server. The pictures are
// taken by a second process (this program started again with --grab), so what they show is what the X server
// holds, whatever the program's interface thread is doing; they stay in the build folder under
// tests/screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/window/progress_bar.h"
#include "app/window/protocol_viewer.h"
#include "app/window/tform1.h"
#include "app/window/tpracuji.h"
#include "base/cp1250.h"
#include "support/box_answerer.h"
#include "support/http_server.h"
#include "support/scoped_settings_file.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"
#include "support/x_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string selfPath;

// A picture of the whole screen taken by another process; empty when it failed.
QImage grabScreen(const std::string& name) {
  const std::string dir = LUNVERA_BINARY_DIR "/tests/screenshots";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".png";
  std::filesystem::remove(path);
  if (runProgram({selfPath, "--grab", path}) != 0) return {};
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// Covers `area` of the screen with a magenta window of another process for `ms` milliseconds, then removes it.
void coverScreen(const QRect& area, int ms) {
  runProgram({selfPath, "--cover", std::to_string(area.x()), std::to_string(area.y()), std::to_string(area.width()),
              std::to_string(area.height()), std::to_string(ms)});
}

int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
  int n = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}

bool dark(QColor c) { return qGray(c.rgb()) < 90; }
bool magenta(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() > 200; }

// The left edge of the band in the strip's middle row: the darkest column.
int bandColumn(const QImage& image, const QRect& strip) {
  int best = -1, bestGray = 256;
  const int y = strip.center().y();
  for (int x = strip.left(); x <= strip.right(); ++x)
    if (qGray(image.pixel(x, y)) < bestGray) {
      bestGray = qGray(image.pixel(x, y));
      best = x;
    }
  return bestGray < 60 ? best : -1;
}

// The main window shown and painted on the display; where its client area lies on the screen.
QRect showMainWindow(TForm1& form) {
  form.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));  // generous: the machine may be busy
  QTest::qWait(500);
  return QRect(form.mapToGlobal(QPoint(0, 0)), form.size());
}

// The main window in the screen picture is painted: the caption of `button` in dark letters on it, and nothing
// of a window that covered it.
void expectPainted(const QImage& shot, const QRect& client, const QPushButton* button) {
  const QRect area = button->geometry().translated(client.topLeft()).adjusted(4, 4, -4, -4);
  EXPECT_GT(countPixels(shot, area, dark), 20) << button->text().toStdString() << " unpainted";
  EXPECT_EQ(countPixels(shot, client, magenta), 0);
}

// The version check waits on a slow server: the working window shows its text and its moving band, the main
// window stays painted.
TEST(Painting, WorkingWindowWhileTheCheckWaitsOnASlowServer) {
  HttpServer server;
  HttpReply slow{404, "missing"};
  slow.delayMs = 4000;
  server.put("/soubory/revivazoz.ver", slow);
  // A release key (any 32 bytes): a copy without one would ask no server.
  ScopedSettingsFile file("[Update]\r\nHost=" + server.host() +
                          "\r\nPublicKey=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n");
  TForm1 form;
  const QRect client = showMainWindow(form);

  std::mutex mutex;
  QRect working;  // the working window on the screen, as the interface thread reports it
  QTimer::singleShot(1000, [&] {
    if (form.pracuji() == nullptr) return;
    std::lock_guard lock(mutex);
    working = QRect(form.pracuji()->mapToGlobal(QPoint(0, 0)), form.pracuji()->size());
  });
  QImage first, second;
  std::thread photographer([&] {
    std::this_thread::sleep_for(1500ms);
    first = grabScreen("version-check-1");
    std::this_thread::sleep_for(300ms);
    second = grabScreen("version-check-2");
  });
  BoxAnswerer answerer;
  form.Button4->click();
  photographer.join();

  // The server had no version file.
  EXPECT_TRUE(answerer.seen.starts_with("Chyba připojení.\nAdresa: http://" + server.host() +
                                        "/soubory/revivazoz.ver\nPříčina: soubor na serveru není (HTTP 404).\n"))
      << answerer.seen;
  ASSERT_FALSE(working.isEmpty()) << "the interface thread did not answer during the check";
  for (const QImage* shot : {&first, &second}) {
    ASSERT_FALSE(shot->isNull());
    // Border, face and the working text.
    EXPECT_EQ(shot->pixelColor(working.topLeft()), QColor(99, 101, 99));
    EXPECT_EQ(shot->pixelColor(working.bottomRight()), QColor(99, 101, 99));
    EXPECT_EQ(shot->pixelColor(working.topLeft() + QPoint(3, 3)), QColor(240, 240, 240));
    EXPECT_GT(countPixels(*shot, QRect(working.topLeft() + QPoint(5, 5), QSize(236, 31)), dark), 30);
  }
  // The band is drawn and moves between the two pictures.
  const QRect strip(working.topLeft() + QPoint(20, 45), QSize(201, 10));
  const int band1 = bandColumn(first, strip), band2 = bandColumn(second, strip);
  EXPECT_GE(band1, 0);
  EXPECT_GE(band2, 0);
  EXPECT_NE(band1, band2);
  // The main window around it is painted.
  expectPainted(first, client, form.Button4);
}

// The upload waits on a slow web server: its statement that sets the ordering deadlines waits for a lock that
// another session holds. The status label shows the stage and the progress bar the last of the nine passes
// (9 of 20).
TEST(Painting, ProgressBarWhileTheUploadWaitsOnASlowServer) {
  ScopedWorkDir work;
  WebDb web;
  std::string orders;
  for (int day = 1; day <= 9; ++day)
    orders += "INSERT INTO dba.kqobjed VALUES ('125', '1', '2024-02-0" + std::to_string(day) + "', '', '1')\n";
  TdsServer canteen(orders);
  // Setting an order row's deadline first waits for the lock "stall", which this session takes now.
  web.exec(
      "CREATE TRIGGER objed_stall BEFORE UPDATE ON objed FOR EACH ROW "
      "SET @stall = IF(NEW.DATUM_UZ <=> OLD.DATUM_UZ, 0, GET_LOCK('stall', 60))");
  web.exec("DO GET_LOCK('stall', 0)");
  ScopedSettingsFile settings(settingsText(web.settings(), canteen.settings()));
  web.exec("INSERT INTO skola (ICO) VALUES ('60418273')");
  TForm1 form;
  const QRect client = showMainWindow(form);

  QImage shot;
  std::thread photographer([&] {
    const auto deadline = Clock::now() + 60s;
    while (web.query(
               "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' AND DB = DATABASE()") !=
               "1\n" &&
           Clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(700ms);
    shot = grabScreen("upload-progress");
    web.exec("DO RELEASE_LOCK('stall')");
  });
  BoxAnswerer answerer;
  form.Button2->click();
  photographer.join();

  EXPECT_EQ(answerer.seen, "Přeneseno na server.\n");
  ASSERT_FALSE(shot.isNull());
  // The bar: border, its filled part 9/20 of the 468 inner pixels, the rest its face, and the text "45%".
  const QRect bar = form.suiProgressBar1->geometry().translated(client.topLeft());
  EXPECT_EQ(shot.pixelColor(bar.topLeft()), QColor(127, 127, 127));
  int filled = 0;
  while (filled < bar.width() - 2 && shot.pixelColor(bar.left() + 1 + filled, bar.top() + 2) == QColor(166, 202, 240))
    ++filled;
  EXPECT_EQ(filled, 468 * 9 / 20);
  EXPECT_EQ(shot.pixelColor(bar.right() - 2, bar.top() + 2), QColor(231, 231, 231));
  EXPECT_GT(countPixels(shot, bar, dark), 10) << "no percentage text";
  // The status label shows "objednávky, datumy - odesílám data".
  EXPECT_GT(countPixels(shot, form.Label1->geometry().translated(client.topLeft()), dark), 40);
  EXPECT_EQ(countPixels(shot, client, magenta), 0);
}

// The import's first statement waits 10 seconds for a table another session holds. Meanwhile another window
// covers the main window and goes away: the main window paints itself again at once.
TEST(Painting, MainWindowRepaintsDuringATenSecondStatement) {
  ScopedWorkDir work;
  WebDb web;
  // The canteen is not reached: the import ends without changes.
  ScopedSettingsFile settings(settingsText(web.settings(), CanteenSettings{}));
  TForm1 form;
  const QRect client = showMainWindow(form);
  web.exec("INSERT INTO skola (ICO) VALUES ('60418273')");
  web.exec("LOCK TABLES zmeny WRITE");

  const auto start = Clock::now();
  QImage shot;
  Clock::time_point shotTaken, released;
  std::thread visitor([&] {
    std::this_thread::sleep_for(2s);
    coverScreen(client, 500);
    std::this_thread::sleep_for(700ms);
    shot = grabScreen("repaint-during-statement");
    shotTaken = Clock::now();
    std::this_thread::sleep_until(start + 10s);
    released = Clock::now();
    web.exec("UNLOCK TABLES");
  });
  BoxAnswerer answerer;
  form.Button1->click();
  const auto ended = Clock::now();
  visitor.join();

  EXPECT_EQ(answerer.seen, "Na serveru nejsou změny.\n");
  // The picture was taken while the statement waited, and the import went on only after the release.
  EXPECT_LT(shotTaken, released);
  EXPECT_GE(ended, released);
  ASSERT_FALSE(shot.isNull());
  // Button2's caption (Button1 is disabled, Button3 and Button4 hidden by the import).
  expectPainted(shot, client, form.Button2);
}

// After "Ano" the program's own viewer shows the protocol: the picture of the screen holds its Czech text, and the
// import ends only when the viewer has been closed (by Escape).
TEST(Painting, ProtocolViewerShowsTheProtocolAndTheImportWaitsForIt) {
  ScopedWorkDir work;
  WebDb web;
  TdsServer tds;
  web.exec(
      "INSERT INTO skola (ICO) VALUES ('60418273');"
      "INSERT INTO zmeny (ident, ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS, TYP) VALUES"
      " (1, '60418273', '101', 'oběd', '3.A', 'čtvrtek 5.3.2026', '1', '0', '2026-03-05', '2026-03-03 07:10:00', "
      "'M');");
  ScopedSettingsFile settings(settingsText(web.settings(), tds.settings()));
  TForm1 form;
  showMainWindow(form);

  std::string question, shown;
  QImage shot;
  QRect textArea;
  bool viewerSeen = false, button1EnabledWhileShown = true, fixedPitch = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      question += box->text().toStdString() + "\n";
      box->button(QMessageBox::Yes)->click();
    } else if (auto* viewer = dynamic_cast<ProtocolViewer*>(modal); viewer && !viewerSeen) {
      viewerSeen = true;
      EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer, 30000));
      QTest::qWait(500);
      shot = grabScreen("protocol-viewer");
      shown = viewer->text->toPlainText().toStdString();
      fixedPitch = QFontInfo(viewer->text->font()).fixedPitch();
      textArea = QRect(viewer->text->viewport()->mapToGlobal(QPoint(0, 0)), viewer->text->viewport()->size());
      button1EnabledWhileShown = form.Button1->isEnabled();
      QTest::keyClick(viewer, Qt::Key_Escape);
    }
  });
  watcher.start(50);
  form.Button1->click();
  watcher.stop();

  EXPECT_EQ(question, "Změny zapsány. Zobrazit protokol?\n");
  ASSERT_TRUE(viewerSeen);
  EXPECT_FALSE(button1EnabledWhileShown) << "the import went on while the protocol was shown";
  EXPECT_TRUE(form.Button1->isEnabled()) << "the import did not end when the viewer was closed";
  // The file's Windows-1250 text, shown as Czech letters.
  std::ifstream file("izmeny.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shown, toQString(bytes).replace("\r\n", "\n").toStdString());
  EXPECT_NE(shown.find("čtvrtek 5.3.2026"), std::string::npos) << shown;
  EXPECT_TRUE(fixedPitch);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(countPixels(shot, textArea, dark), 300) << "no text painted in the viewer";
}

// --grab PATH: saves a picture of the whole screen. --cover X Y W H MS: shows a magenta window there for MS ms.
int helperMain(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string mode = argv[1];
  if (mode == "--grab" && argc == 3)
    return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
  if (mode == "--cover" && argc == 7) {
    QWidget cover(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    cover.setPalette(palette);
    cover.setAutoFillBackground(true);
    cover.show();
    if (!QTest::qWaitForWindowExposed(&cover)) return 1;
    QTest::qWait(std::atoi(argv[6]));
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  selfPath = std::filesystem::canonical("/proc/self/exe").string();
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-' && std::string(argv[1]).rfind("--gtest", 0) != 0)
    return helperMain(argc, argv);
  XDisplay display;
  setenv("DISPLAY", display.name().c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
