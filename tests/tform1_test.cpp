#include "app/window/tform1.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "app/run/application_title.h"
#include "app/run/first_start.h"
#include "app/window/dotaz.h"
#include "app/window/error_box.h"
#include "app/window/finternet2.h"
#include "app/window/mask_edit.h"
#include "app/window/progress_bar.h"
#include "app/window/tpracuji.h"
#include "base/cp1250.h"
#include "base/platform.h"
#include "base/settings_file.h"
#include "db/busy.h"
#include "support/box_answerer.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/modal.h"
#include "support/release_signing.h"
#include "support/scoped_settings_file.h"
#include "support/scoped_work_dir.h"
#include "support/web_server.h"

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(TForm1, WindowAndControls) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), q("Internetové odhlašování - komunikace"));
  EXPECT_EQ(form.size(), QSize(532, 134));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(form.font().families().value(0), "Tahoma");

  struct Case {
    QWidget* control;
    QRect geometry;
    QString caption;
    int pixelSize;
    bool visible;
  } cases[] = {
      {form.Button1, {25, 25, 210, 41}, q("načíst změny z internetu"), 16, true},
      {form.Button2, {285, 25, 210, 41}, q("odeslat data na internet"), 16, true},
      {form.Button3, {25, 78, 86, 41}, q("nastavení"), 16, true},
      {form.Button4, {409, 78, 86, 41}, q("kontrola\nnové verze"), 13, true},
      {form.suiProgressBar1, {25, 80, 470, 17}, q("50%"), -1, false},
      {form.Label1, {25, 103, 470, 16}, q(""), 13, true},
  };
  for (const auto& c : cases) {
    const QString name = c.caption;
    EXPECT_EQ(c.control->geometry(), c.geometry) << name.toStdString();
    EXPECT_EQ(!c.control->isHidden(), c.visible) << name.toStdString();
    EXPECT_TRUE(c.control->isEnabled()) << name.toStdString();
    if (c.pixelSize > 0) EXPECT_EQ(c.control->font().pixelSize(), c.pixelSize) << name.toStdString();
    if (auto* button = qobject_cast<QPushButton*>(c.control)) {
      EXPECT_EQ(button->text(), c.caption);
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    } else if (auto* label = qobject_cast<QLabel*>(c.control)) {
      EXPECT_EQ(label->text(), c.caption);
      EXPECT_EQ(label->alignment(), Qt::AlignCenter);
      EXPECT_EQ(label->minimumSize(), label->maximumSize());
    } else {
      EXPECT_EQ(form.suiProgressBar1->text(), c.caption);
    }
  }
  EXPECT_EQ(form.suiProgressBar1->minimum(), 0);
  EXPECT_EQ(form.suiProgressBar1->maximum(), 100);
  EXPECT_EQ(form.suiProgressBar1->position(), 50);

  // Button4's caption shows on two lines.
  const QFontMetrics metrics(form.Button4->font());
  EXPECT_GE(form.Button4->sizeHint().height(), 2 * metrics.height());

  // Tab order among the controls that take focus.
  QList<QWidget*> order;
  QWidget* w = form.Button1;
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w;
    w = w->nextInFocusChain();
  } while (w != form.Button1);
  EXPECT_EQ(order, (QList<QWidget*>{form.Button1, form.Button2, form.Button3, form.Button4}));
}

TEST(TForm1, ProgressText) {
  struct Case {
    int minimum, maximum, position;
    const char* expected;
  } cases[] = {
      {0, 100, 50, "50%"}, {0, 0, 0, "0%"},   {5, 5, 5, "0%"},  {0, 8, 1, "12%"},   // 12.5 -> even 12
      {0, 8, 3, "38%"},    {0, 8, 5, "62%"},  {0, 8, 7, "88%"}, {0, 200, 1, "0%"},  // 0.5 -> even 0
      {0, 200, 3, "2%"},   {0, 3, 1, "33%"},  {0, 3, 2, "67%"}, {10, 20, 15, "50%"}, {0, 1000000, 999995, "100%"},
      {-10, 10, 0, "50%"}, {0, 7, 7, "100%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(progressText(c.minimum, c.maximum, c.position), c.expected)
        << c.minimum << ".." << c.maximum << " @" << c.position;
}

TEST(TForm1, ShellServices) {
  TForm1 form;
  form.setButtonEnabled(Button::Import, false);
  form.setButtonEnabled(Button::Upload, false);
  form.setButtonVisible(Button::Settings, false);
  form.setButtonVisible(Button::Update, false);
  form.setStatus(cz("Nové strávníky"));
  form.setProgressVisible(true);
  form.setProgressMaximum(8);
  form.setProgressPosition(3);
  EXPECT_FALSE(form.Button1->isEnabled());
  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_TRUE(form.Button3->isHidden());
  EXPECT_TRUE(form.Button4->isHidden());
  EXPECT_EQ(form.Label1->text(), q("Nové strávníky"));
  EXPECT_FALSE(form.suiProgressBar1->isHidden());
  EXPECT_EQ(form.suiProgressBar1->text(), "38%");
  const QImage bar = form.suiProgressBar1->grab().toImage();
  EXPECT_EQ(bar.pixelColor(0, 0), QColor(127, 127, 127));
  EXPECT_EQ(bar.pixelColor(469, 16), QColor(127, 127, 127));
  EXPECT_EQ(bar.pixelColor(466, 8), QColor(231, 231, 231));  // beyond the filled 38 %
  EXPECT_NE(bar.pixelColor(5, 8), QColor(231, 231, 231));    // within it
  form.setButtonEnabled(Button::Import, true);
  EXPECT_TRUE(form.Button1->isEnabled());

  // The busy pointer while the database layer works, for the outermost scope only.
  {
    BusyScope outer;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    { BusyScope inner; }
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The error box's text and title, and the guard around every click.

TEST(TForm1, ErrorBox) {
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"Chyba", "Chyba."},  {"Chyba.", "Chyba."},
      {"Chyba ", "Chyba "}, {"", ""},
      {"a-", "a-"},         {"a/", "a/."},
      {"1", "1."},          {cz("změna"), cz("změna.")},
      {"x\r", "x\r"},       {cz("čeština ž"), cz("čeština ž.")},
  };
  for (const auto& c : cases) EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message;

  EXPECT_EQ(applicationTitle("lunvera.exe"), "lunvera");
  EXPECT_EQ(applicationTitle("LUNVERA.EXE"), "Lunvera");
  EXPECT_EQ(applicationTitle("lunvera"), "lunvera");
  EXPECT_EQ(applicationTitle("a.b.c"), "a");
  EXPECT_EQ(applicationTitle(cz("ŽÁK.exe")), cz("Žák"));
  EXPECT_EQ(applicationTitle(programFileName()), "tform1_test");

  // Button3 runs the settings dialog in the guard: its error reaches the error box, the window stays usable.
  class FailingDialog : public QDialog {
   public:
    using QDialog::QDialog;
    int exec() override { throw AppError::sql("Table 'stravne.skola' doesn't exist"); }
  };
  ScopedSettingsFile settings("[LogONms]\r\nICO=60418273\r\nPassword=c\r\n[Web]\r\nPassword=w\r\n");
  TForm1 form;
  form.Finternet2 = new FailingDialog(&form);
  form.show();
  ErrorBoxRecorder errorBoxes;
  form.Button3->click();
  EXPECT_EQ(errorBoxes.shown(), std::vector<std::string>{"SQL Error: Table 'stravne.skola' doesn't exist."});
  EXPECT_TRUE(form.Button3->isEnabled());
}

// "nastavení" through the real dialog: after "Zapsat" the status line says the settings were written, after
// "Zpět" it says nothing; the dialog shows the stored outage ticked, and the write keeps it.
TEST(TForm1, StatusLineSaysWhenTheSettingsWereWritten) {
  WebDb web;
  web.exec("INSERT INTO skola VALUES ('60418273',NULL,NULL,NULL,'07:30','13:30','2027-02-01','2027-02-05')");
  ScopedWorkDir dir;  // "a.txt"
  ScopedSettingsFile settings(
      "[LogONms]\r\nICO=60418273\r\nPassword=c\r\n[Web]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(web.port()) +
      "\r\nUser=" + web.user() + "\r\nPassword=" + web.password() + "\r\nDatabase=" + web.database() + "\r\n");
  TForm1 form;
  auto* dialog = new TFinternet2(form.components().ZConnection1, &form);
  form.Finternet2 = dialog;
  form.show();
  ErrorBoxRecorder errorBoxes;

  bool ticked = false;
  onNextModal([&](QWidget*) { dialog->suiButton1->click(); }, [&] { form.Button3->click(); });
  EXPECT_EQ(form.Label1->text(), q("")) << "nothing was written";

  onNextModal(
      [&](QWidget*) {
        ticked = dialog->suiCheckBox1->isChecked();
        dialog->suiMaskEdit1->setMaskedText(q("08:00"));
        dialog->suiButton2->click();
      },
      [&] { form.Button3->click(); });
  EXPECT_TRUE(ticked);
  EXPECT_EQ(form.Label1->text(), q("Nastavení internetu zapsáno."));
  EXPECT_EQ(web.query("SELECT STOP_OD, VYLUKA_OD, VYLUKA_DO FROM skola"), "08:00|2027-02-01|2027-02-05\n");
  EXPECT_TRUE(errorBoxes.shown().empty());
}

TEST(TForm1, FormShowReadsSettingsOnce) {
  ScopedSettingsFile file(
      cz("[LogONms]\r\nICO=60418273\r\nIP=10.0.0.7\r\nUser=jídelna\r\nPassword=Kpt#5093\r\nSQLport=$5A0\r\n"
         "Database=\"TORAS\"\r\n[Web]\r\nHost=127.0.0.1\r\nPort=3310\r\nPassword=web\r\n"
         "Compress=0\r\n"));
  TForm1 form;
  EXPECT_EQ(form.settings().path, "");
  form.show();
  EXPECT_EQ(form.settings().path, fullPath(settingsFilePath()));
  EXPECT_EQ(form.settings().schoolIco, "60418273");
  const CanteenSettings& canteen = form.components().ZConnection22.settings();
  EXPECT_EQ(canteen.host + "|" + canteen.user + "|" + canteen.password + "|" + std::to_string(canteen.port) + "|" +
                canteen.database,
            cz("10.0.0.7|jídelna|Kpt#5093|1440|TORAS"));
  EXPECT_FALSE(form.components().ZConnection22.connected());
  const WebSettings& web = form.components().ZConnection1.settings();
  EXPECT_EQ(web.host + "|" + std::to_string(web.port) + "|" + web.user + "|" + web.password + "|" + web.database +
                (web.compress ? "|compress" : "|plain"),
            "127.0.0.1|3310|dazedivEZE|web|stravne|plain");

  // Shown again: the file is not read a second time.
  file.rewrite("[LogONms]\r\nIP=10.0.0.8\r\n");
  form.hide();
  form.show();
  EXPECT_EQ(form.components().ZConnection22.settings().host, "10.0.0.7");
}

// Each click reads the settings file as it is then. The office answers the first-start box, fills in the web
// password while the window is open and imports at once; then another school's ICO is used by the next click on the
// same web session (and by the settings dialog), and a changed web setting closes that session: the next click
// opens one with it.
TEST(TForm1, EachClickUsesTheSettingsFileAsItIsThen) {
  WebDb web;
  web.exec("INSERT INTO skola (ICO) VALUES ('60418273'), ('12345679')");
  ScopedWorkDir work;
  WebSettings unfilled = web.settings();
  unfilled.password = kPasswordPlaceholder;
  ScopedSettingsFile file(settingsText(unfilled, CanteenSettings{}));
  TForm1 form;
  form.openSettingsFile = [&](const std::string&) { file.rewrite(settingsText(web.settings(), CanteenSettings{})); };
  form.show();
  onNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); },
              [&] { EXPECT_TRUE(form.offerSetup()); });
  ErrorBoxRecorder errorBoxes;
  BoxAnswerer answerer;
  const auto stamped = [&] { return web.query("SELECT ICO FROM skola WHERE precteno IS NOT NULL ORDER BY ICO"); };

  form.Button1->click();
  EXPECT_EQ(stamped(), "60418273\n");
  const unsigned long session = form.components().ZConnection1.threadId();
  ASSERT_NE(session, 0u);

  file.rewrite("[LogONms]\r\nICO=12345679\r\n" +
               settingsText(web.settings(), CanteenSettings{}).substr(std::string("[LogONms]\r\n").size()));
  // The settings dialog reads the school of its click too.
  auto* dialog = new TFinternet2(form.components().ZConnection1, &form);
  form.Finternet2 = dialog;
  onNextModal([&](QWidget*) { dialog->suiButton1->click(); }, [&] { form.Button3Click(form.Button3); });
  EXPECT_EQ(readFile(work.file("a.txt")), "select * from skola WHERE ICO='12345679';\r\n");
  form.Button1->click();
  EXPECT_EQ(stamped(), "12345679\n60418273\n");
  EXPECT_EQ(form.components().ZConnection1.threadId(), session) << "the same settings keep the session";

  file.rewrite(settingsText(web.settings(), CanteenSettings{}) + "StatementTimeout=300\r\n");  // in [Web], the last
  web.exec("UPDATE skola SET precteno = NULL");
  form.Button1->click();
  EXPECT_EQ(stamped(), "60418273\n");
  EXPECT_NE(form.components().ZConnection1.threadId(), session) << "changed settings open a new session";
  EXPECT_EQ(form.components().ZConnection1.settings().statementTimeout, 300);

  EXPECT_TRUE(errorBoxes.shown().empty());
  EXPECT_EQ(answerer.seen, "Na serveru nejsou změny.\nNa serveru nejsou změny.\nNa serveru nejsou změny.\n");
}

// A password the file lacks, or an ICO that is not eight digits, is named before any connection is tried: both
// databases point at a listener that would see any attempt.
TEST(TForm1, MissingSettingsAreNamedBeforeAnyConnection) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t length = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  const std::string port = std::to_string(ntohs(addr.sin_port));
  // Both databases at the listener, with the given further lines in each section.
  auto file = [&](const std::string& canteen, const std::string& web) {
    return "[LogONms]\r\nIP=127.0.0.1\r\nSQLport=" + port + "\r\n" + canteen +
           "[Web]\r\nHost=127.0.0.1\r\nPort=" + port + "\r\n" + web;
  };
  const std::string path = settingsFilePath();

  class NeverShown : public QDialog {
   public:
    using QDialog::QDialog;
    int exec() override {
      ADD_FAILURE() << "the settings dialog was shown";
      return 0;
    }
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<QPushButton * TForm1::*> buttons;
    std::string error;  // UTF-8
  } cases[] = {
      {"canteen password missing",
       file("ICO=60418273\r\n", "Password=w\r\n"),
       {&TForm1::Button1, &TForm1::Button2},
       "V souboru nastavení\n" + path + "\nchybí heslo k databázi jídelny: klíč Password v oddílu [LogONms]."},
      {"web password missing",
       file("ICO=60418273\r\nPassword=c\r\n", ""),
       {&TForm1::Button1, &TForm1::Button2, &TForm1::Button3},
       "V souboru nastavení\n" + path + "\nchybí heslo k webové databázi: klíč Password v oddílu [Web]."},
      {"ICO of four digits",
       file("ICO=1234\r\nPassword=c\r\n", "Password=w\r\n"),
       {&TForm1::Button1, &TForm1::Button2, &TForm1::Button3},
       "V souboru nastavení\n" + path +
           "\nmusí být IČO školy (klíč ICO v oddílu [LogONms]) přesně osm číslic, ne „1234“."},
      {"ICO with a wrong check digit",
       file("ICO=60418274\r\nPassword=c\r\n", "Password=w\r\n"),
       {&TForm1::Button1, &TForm1::Button2, &TForm1::Button3},
       "V souboru nastavení\n" + path +
           "\nnení „60418274“ platné IČO: nesouhlasí jeho poslední, kontrolní číslice (klíč ICO v oddílu [LogONms]). "
           "Opište IČO školy znovu, například z obchodního rejstříku."},
      {"ICO still to fill in",
       file("ICO=DOPLNTE-ICO\r\nPassword=c\r\n", "Password=w\r\n"),
       {&TForm1::Button1, &TForm1::Button2, &TForm1::Button3},
       "V souboru nastavení\n" + path + "\nchybí IČO školy: v klíči ICO v oddílu [LogONms] je ještě DOPLNTE-ICO."},
      {"no ICO",
       file("Password=c\r\n", "Password=w\r\n"),
       {&TForm1::Button1, &TForm1::Button2, &TForm1::Button3},
       "V souboru nastavení\n" + path + "\nchybí IČO školy: klíč ICO v oddílu [LogONms] je prázdný."},
  };
  ErrorBoxRecorder errorBoxes;
  for (const auto& c : cases) {
    ScopedSettingsFile settings(c.file);
    TForm1 form;
    form.Finternet2 = new NeverShown(&form);
    form.show();
    for (QPushButton* TForm1::*button : c.buttons) {
      errorBoxes.clear();
      (form.*button)->click();
      EXPECT_EQ(errorBoxes.shown(), std::vector<std::string>{cz(c.error)})
          << c.name << ": " << (form.*button)->text().toStdString();
    }
  }
  EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a connection was tried";
  close(listener);
}

// At start the window names what the office has still to fill in, with the file's path on a line of its own, and
// on "Yes" opens the file, making it first when it is missing; a file with both passwords says nothing.
TEST(TForm1, FirstStartNamesTheSettingsStillToFillIn) {
  ScopedWorkDir dir;
  const std::string rest =
      "Ostatní klíče mají výchozí hodnoty stejné pro všechny školy; všechny popisuje příručka pro správce.\n\n";
  const std::string ico = "  ICO v oddílu [LogONms]: IČO školy, osm číslic\n";
  const std::string ip = "  IP v oddílu [LogONms]: adresa serveru jídelny v síti školy\n";
  const std::string checkIp =
      "Zkontrolujte i klíč IP v oddílu [LogONms]: adresa serveru jídelny je teď „192.168.1.10“.\n";
  const std::string passwords =
      "  Password v oddílu [LogONms]: heslo k databázi jídelny\n"
      "  Password v oddílu [Web]: heslo k webové databázi\n";
  const std::string later = " Uložené změny platí hned od dalšího příkazu.";
  const std::string inFile = "Program ještě není nastaven. Soubor nastavení\n";
  const std::string placeholders = "\nneobsahuje tyto klíče, nebo v nich je ještě DOPLNTE-…:\n";
  // The example as shipped with only the passwords filled in: the ICO and the canteen's address are still to do.
  std::string shipped = readFile(LUNVERA_SOURCE_DIR "/dist/lunvera.ini.example");
  for (size_t at; (at = shipped.find("Password=DOPLNTE-HESLO")) != std::string::npos;)
    shipped.replace(at, 22, "Password=x");
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    QMessageBox::StandardButton answer;
    std::string box;  // UTF-8; "" when none may show
    bool opened;
  };
  const std::string ini = dir.file("lunvera.ini");
  const std::string noFile = "Program ještě není nastaven: soubor nastavení neexistuje.\n" + ini +
                             "\nVytvořte ho a vyplňte v něm tyto klíče:\n" + ico + ip + passwords + rest +
                             "Vytvořit soubor nastavení a otevřít ho?" + later;
  const Case cases[] = {
      {"no file, made and opened", nullptr, QMessageBox::Yes, noFile, true},
      {"no file, declined", nullptr, QMessageBox::No, noFile, false},
      {"the file the program makes",
       "[LogONms]\r\nICO=DOPLNTE-ICO\r\nIP=DOPLNTE-ADRESU\r\nPassword=DOPLNTE-HESLO\r\n[Web]\r\n"
       "Password=DOPLNTE-HESLO\r\n",
       QMessageBox::Yes,
       inFile + ini + placeholders + ico + ip + passwords + rest + "Otevřít soubor nastavení?" + later, true},
      {"the shipped example, passwords filled in", shipped.c_str(), QMessageBox::Yes,
       inFile + ini + placeholders + ico + ip + rest + "Otevřít soubor nastavení?" + later, true},
      {"web password filled in", "[LogONms]\r\nICO=60418273\r\n[Web]\r\nPassword=w\r\n", QMessageBox::Yes,
       inFile + ini + placeholders + "  Password v oddílu [LogONms]: heslo k databázi jídelny\n" + checkIp + rest +
           "Otevřít soubor nastavení?" + later,
       true},
      // What installations of the one-school program hold: the passwords alone. The school is no longer built in.
      {"both passwords, no ICO", "[LogONms]\r\nPassword=c\r\n[Web]\r\nPassword=\r\n", QMessageBox::No,
       inFile + ini + placeholders + ico + checkIp + rest + "Otevřít soubor nastavení?" + later, false},
      {"ICO and both passwords", "[LogONms]\r\nICO=60418273\r\nPassword=c\r\n[Web]\r\nPassword=\r\n", QMessageBox::Yes,
       "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ini);
    if (c.file) std::ofstream(ini, std::ios::binary) << c.file;
    TForm1 form(ini);
    std::vector<std::string> opened;
    form.openSettingsFile = [&](const std::string& path) { opened.push_back(path); };
    form.show();
    if (c.box.empty()) {
      EXPECT_FALSE(form.offerSetup());
    } else {
      onNextModal(
          [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text().toStdString(), c.box);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            box->button(c.answer)->click();
          },
          [&] { EXPECT_TRUE(form.offerSetup()); });
    }
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{ini} : std::vector<std::string>{});
    if (c.file) {
      EXPECT_EQ(readFile(ini), c.file);
    } else if (c.opened) {
      // The file made for the office: readable by its owner only, the passwords still to fill in.
      EXPECT_EQ(readFile(ini), newSettingsFileText());
      struct stat st {};
      ASSERT_EQ(stat(ini.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      EXPECT_FALSE(std::filesystem::exists(ini));
    }
  }
}

TEST(TForm1, MessageBoxes) {
  TForm1 form;
  struct Case {
    BoxKind kind;
    QMessageBox::StandardButton click;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    BoxAnswer answer;
  } cases[] = {
      {BoxKind::Information, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, BoxAnswer::Ok},
      {BoxKind::Error, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, BoxAnswer::Ok},
      {BoxKind::Confirmation, QMessageBox::Yes, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       BoxAnswer::Yes},
      {BoxKind::Confirmation, QMessageBox::No, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       BoxAnswer::No},
  };
  for (const auto& c : cases) {
    BoxAnswer answer{};
    onNextModal(
        [&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          ASSERT_NE(box, nullptr);
          EXPECT_EQ(box->text(), q("Změny zapsány. Zobrazit protokol?"));
          EXPECT_EQ(box->icon(), c.icon);
          EXPECT_EQ(box->standardButtons(), c.buttons);
          box->button(c.click)->click();
        },
        [&] { answer = form.messageBox(c.kind, cz("Změny zapsány. Zobrazit protokol?")); });
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(TForm1, Dotaz) {
  TForm1 form;
  onNextModal(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<Dotaz*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), q("Stravné"));
        EXPECT_EQ(dialog->textLabel()->text(), q("Nyní bude aktualizován program.\nBude proveden restart programu!"));
        EXPECT_TRUE(dialog->textLabel()->wordWrap());
        EXPECT_EQ(dialog->icon(), DotazIcon::Stop);
        EXPECT_FALSE(dialog->iconLabel()->pixmap().isNull());
        EXPECT_LT(dialog->iconLabel()->geometry().right(), dialog->textLabel()->geometry().left());
        EXPECT_FALSE(dialog->button(1)->isHidden());
        EXPECT_TRUE(dialog->button(2)->isHidden());
        EXPECT_TRUE(dialog->button(3)->isHidden());
        EXPECT_EQ(dialog->button(1)->text(), "OK");
        EXPECT_EQ(dialog->button(1)->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_GT(dialog->button(1)->geometry().top(), dialog->textLabel()->geometry().bottom());
        dialog->button(1)->click();
      },
      [&] { form.dotaz(cz("Nyní bude aktualizován program.\rBude proveden restart programu!"), DotazIcon::Stop); });
  EXPECT_FALSE(form.dotazDialog().isVisible());
}

// Enter closes `dotaz` as its first button does, whichever button has the focus.
TEST(TForm1, DotazClosesOnEnter) {
  TForm1 form;
  Dotaz& dialog = form.dotazDialog();
  for (int focused : {1, 2}) {
    dialog.setButtonCount(focused);
    dialog.setButtonCaption(2, "Ne");
    Dotaz::Result result = Dotaz::Cancel;
    onNextModal(
        [&](QWidget*) {
          dialog.button(focused)->setFocus();
          QTest::keyClick(dialog.button(focused), Qt::Key_Return);
        },
        [&] { result = dialog.execute(); });
    EXPECT_EQ(result, Dotaz::Ok) << "focus on button " << focused;
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST(TForm1, WorkingWindow) {
  TForm1 form;
  form.show();
  form.showWorking(cz("Kontrola nové verze"));
  ASSERT_NE(form.pracuji(), nullptr);
  EXPECT_TRUE(form.pracuji()->isVisible());
  EXPECT_EQ(form.pracuji()->parentWidget(), &form);
  EXPECT_EQ(form.pracuji()->Label1->text(), q("Kontrola nové verze"));
  EXPECT_TRUE(form.pracuji()->strip->running());
  form.hideWorking();
  EXPECT_FALSE(form.pracuji()->isVisible());
  form.freeWorking();
  EXPECT_EQ(form.pracuji(), nullptr);
}

// The import runs on the operation thread: while its first statement waits for a table another session holds,
// the window shows the operation's button states, answers, ignores further clicks and keeps a close for later.
TEST(TForm1, OperationRunsOffTheInterfaceThread) {
  WebDb web;
  ScopedWorkDir work;
  // The canteen is not reached: the import ends without changes.
  ScopedSettingsFile settings(settingsText(web.settings(), CanteenSettings{}));
  TForm1 form;
  form.show();
  web.exec("INSERT INTO skola (ICO) VALUES ('60418273')");
  web.exec("LOCK TABLES zmeny WRITE");
  ErrorBoxRecorder errorBoxes;

  bool checked = false;
  QTimer::singleShot(700, [&] {
    checked = true;
    EXPECT_TRUE(form.operationRunning());
    EXPECT_FALSE(form.Button1->isEnabled());
    EXPECT_TRUE(form.Button3->isHidden());
    EXPECT_TRUE(form.Button4->isHidden());
    // Neither the upload (no canteen server: it would fail) nor a second import starts.
    form.Button2Click(form.Button2);
    form.Button1Click(form.Button1);
    form.close();
    EXPECT_TRUE(form.isVisible());
    web.exec("UNLOCK TABLES");
  });
  BoxAnswerer answerer;
  const auto start = std::chrono::steady_clock::now();
  form.Button1->click();

  EXPECT_TRUE(checked);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
  EXPECT_EQ(answerer.seen, "Na serveru nejsou změny.\n");
  EXPECT_TRUE(errorBoxes.shown().empty());
  EXPECT_FALSE(form.operationRunning());
  EXPECT_TRUE(form.Button1->isEnabled());
  EXPECT_TRUE(form.Button3->isHidden());
  // The close asked for during the import is done once it has ended.
  EXPECT_FALSE(form.isVisible());
}

// The version check waits on a slow update server while the working window animates; the result comes after.
TEST(TForm1, WorkingWindowAnimatesWhileTheCheckWaits) {
  ASSERT_GE(sodium_init(), 0);
  HttpServer server;
  HttpReply slow{404, "missing"};
  slow.delayMs = 1500;
  server.put("/soubory/revivazoz.ver", slow);
  const SigningKeys keys;
  ScopedSettingsFile file("[Update]\r\nHost=" + server.host() + "\r\nPublicKey=" + base64(keys.publicKey) + "\r\n");
  TForm1 form;
  form.show();

  int bandBefore = -1;
  std::string during;
  QTimer::singleShot(400, [&] {
    ASSERT_NE(form.pracuji(), nullptr);
    bandBefore = form.pracuji()->strip->bandLeft();
  });
  QTimer::singleShot(700, [&] {
    ASSERT_NE(form.pracuji(), nullptr);
    during = form.pracuji()->isVisible() ? "visible " : "hidden ";
    during += form.pracuji()->Label1->text().toStdString();
    EXPECT_NE(form.pracuji()->strip->bandLeft(), bandBefore);
    form.Button4Click(form.Button4);  // no second check
  });
  BoxAnswerer answerer;
  form.Button4->click();

  EXPECT_EQ(during, "visible Kontrola nové verze");
  // The server had no version file: the message says where and why, and what to check.
  const std::string settingsPath = ProgramDirectory() + "lunvera.ini";
  EXPECT_EQ(answerer.seen, "Chyba připojení.\nAdresa: http://" + server.host() +
                               "/soubory/revivazoz.ver\nPříčina: soubor na serveru není (HTTP 404).\n"
                               "Zkontrolujte adresu serveru aktualizací: klíč Host v oddílu [Update] souboru "
                               "nastavení\n" +
                               settingsPath +
                               "\nJe-li správná, zkuste to později; opakuje-li se to, oznamte to dodavateli "
                               "programu.\n");
  EXPECT_EQ(form.pracuji(), nullptr);
  EXPECT_EQ(server.requests().size(), 1u);
}

// The files a check leaves in the program folder (the test program's), removed again by the test.
struct UpdateFilesRemoved {
  ~UpdateFilesRemoved() {
    for (const char* name : {"revivazoz.ver", "revivazoz.exe", "verze.log"})
      std::filesystem::remove(ProgramDirectory() + name);
  }
};

// Clicks "kontrola nové verze" and closes the `dotaz` it shows, running `whileShown` first: the dialog's text with
// " (information)" or " (stop)" after it.
std::string dotazOfUpdateCheck(TForm1& form, const std::function<void()>& whileShown = {}) {
  std::string shown;
  onNextModal(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<Dotaz*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->textLabel()->text().toStdString() +
                (dialog->icon() == DotazIcon::Information ? " (information)" : " (stop)");
        if (whileShown) whileShown();
        dialog->button(1)->click();
      },
      [&] { form.Button4->click(); });
  return shown;
}

// A newer signed release through the window: the check under the working window, which is hidden before `dotaz`
// says what follows; then the setup program runs on its own and the window closes.
TEST(TForm1, NewReleaseStartsTheSetupProgramAndEndsTheProgram) {
  ASSERT_GE(sodium_init(), 0);
  ScopedWorkDir work;
  const SigningKeys keys;
  const std::string line = "lunvera.exe 2099-01-01 00:00:00.000";
  const std::string setup = "#!/bin/sh\necho started > '" + work.file("mark") + "'\n";
  HttpServer server;
  server.put("/soubory/revivazoz.ver", {200, "[revivazoz]\r\n" + line + "\r\n"});
  server.put("/soubory/revivazoz.exe", {200, setup});
  server.put("/soubory/revivazoz.exe.sig", {200, releaseSignature(keys.secretKey, line, setup)});
  ScopedSettingsFile file("[Update]\r\nHost=" + server.host() + "\r\nPublicKey=" + base64(keys.publicKey) + "\r\n");
  const UpdateFilesRemoved removed;
  TForm1 form;
  form.show();

  const std::string shown = dotazOfUpdateCheck(form, [&] {
    ASSERT_NE(form.pracuji(), nullptr);
    EXPECT_FALSE(form.pracuji()->isVisible());
  });

  EXPECT_EQ(shown, "Nyní bude aktualizován program.\nBude proveden restart programu! (information)");
  for (int i = 0; i < 500 && !std::filesystem::exists(work.file("mark")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFile(work.file("mark")), "started\n");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.pracuji(), nullptr);
}

// A check that ends with an error: the error box, the working window hidden and left to the main window, which
// stays open; a check that finds nothing says so with the stop icon when it had no answer.
TEST(TForm1, VersionCheckErrorHidesTheWorkingWindow) {
  ASSERT_GE(sodium_init(), 0);
  HttpServer server;
  server.put("/soubory/revivazoz.ver", {200, "[revivazoz]\r\n"});
  const SigningKeys keys;
  ScopedSettingsFile file("[Update]\r\nHost=" + server.host() + "\r\nPublicKey=" + base64(keys.publicKey) + "\r\n");
  const UpdateFilesRemoved removed;
  TForm1 form;
  form.show();
  ErrorBoxRecorder errorBoxes;
  form.Button4->click();
  EXPECT_EQ(errorBoxes.shown(), std::vector<std::string>{"List index out of bounds (1)"});
  ASSERT_NE(form.pracuji(), nullptr);
  EXPECT_FALSE(form.pracuji()->isVisible());
  EXPECT_TRUE(form.isVisible());

  server.put("/soubory/revivazoz.ver", {404, "missing"});
  DotazIcon icon = DotazIcon::Information;
  onNextModal(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<Dotaz*>(modal);
        ASSERT_NE(dialog, nullptr);
        icon = dialog->icon();
        dialog->button(1)->click();
      },
      [&] { form.Button4->click(); });
  EXPECT_EQ(icon, DotazIcon::Stop);
  EXPECT_EQ(form.pracuji(), nullptr);
  EXPECT_TRUE(form.isVisible());
}

// A copy without a release key says at once that it cannot update itself and whom to ask; nothing goes to the
// server.
TEST(TForm1, WithoutAReleaseKeyTheCheckAsksNoServer) {
  HttpServer server;
  server.put("/soubory/revivazoz.ver", {200, "[revivazoz]\r\nlunvera.exe 2099-01-01 00:00:00.000\r\n"});
  ScopedSettingsFile file("[Update]\r\nHost=" + server.host() + "\r\nPublicKey=\r\n");
  const UpdateFilesRemoved removed;
  TForm1 form;
  form.show();
  EXPECT_EQ(dotazOfUpdateCheck(form),
            "Tato instalace programu se nemůže sama aktualizovat: nemá klíč k ověření podpisu nových verzí.\n"
            "Novou verzi vám dodá dodavatel programu; obraťte se na něj. (stop)");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(ProgramDirectory() + "verze.log"));
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
