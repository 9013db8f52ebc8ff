// The web service settings dialog against a throwaway web database: what each showing reads, what "Zapsat"
// writes (trace file "a.txt" and the statement the server logged), the error paths, the time field's refusal,
// and the dialog's layout and tab order.
#include "app/window/finternet2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/window/date_edit.h"
#include "app/window/error_box.h"
#include "app/window/mask_edit.h"
#include "app/window/title_bar.h"
#include "base/cp1250.h"
#include "base/settings_file.h"
#include "db/web_connection.h"
#include "support/closed_port.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"
#include "support/web_server.h"

namespace {

const std::string kIco = "60418273";

// Fixture members are built in declaration order, so errorBoxes exists before the dialog and is
// destroyed after it. Further down, db comes before the connection made from its settings, and the
// connection comes before the dialog that uses it.
class Finternet2Test : public ::testing::Test {
 protected:
  // Tests compare the exact list of messages, so loops clear it between cases and after a refusal
  // they expect a list of one message.
  ErrorBoxRecorder errorBoxes;  // the error boxes, recorded instead of shown
  // The other school's row lets rows() show that the dialog's UPDATE, filtered by ICO, leaves a
  // neighbouring row unchanged.
  void SetUp() override {
    // Another school's row, which the dialog never touches.
    db.exec("INSERT INTO skola VALUES ('12345678','2015-05-05 05:05:05',NULL,NULL,'06:00','14:00',NULL,NULL)");
    // Only the ICO is given here; the refusal test sets it again with a settings file path as the
    // second element, which then appears in the message.
    dialog.setRunContext({kIco});
  }

  // The values follow the ICO in the same order rows() selects them, as SQL literals. For example,
  // "NULL,NULL,NULL,'07:30','13:30',NULL,NULL" gives empty stamps, service 07:30 to 13:30 and no
  // outage.
  void storeSchoolRow(const std::string& values) {
    // Deleting first leaves exactly one row for kIco even when a loop stores it again for each
    // case.
    db.exec("DELETE FROM skola WHERE ICO='" + kIco + "'");
    db.exec("INSERT INTO skola VALUES ('" + kIco + "'," + values + ")");
  }

  // Shows the dialog (non-modally: the showing reads the row just as under exec) and makes it the active window.
  void showDialog() {
    // show() rather than exec(), which would block the test until the dialog closed.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // A fatal assertion inside a helper returns only from the helper, so the calling test goes on
    // after a failed activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  // What the fields show, one line each.
  std::string fields() const {
    // Mask edits report maskedText, so an empty time reads "  :  ". The brackets keep leading
    // blanks visible, as in "[ 7:30]".
    QString text;
    text += "suiEdit1: " + dialog.suiEdit1->text() + "\n";
    text += "suiEdit2: " + dialog.suiEdit2->text() + "\n";
    text += "suiEdit3: " + dialog.suiEdit3->text() + "\n";
    text += "suiMaskEdit1: [" + dialog.suiMaskEdit1->maskedText() + "]\n";
    text += "suiMaskEdit2: [" + dialog.suiMaskEdit2->maskedText() + "]\n";
    text += "DateEdit1: [" + dialog.DateEdit1->text() + "]\n";
    text += "DateEdit2: [" + dialog.DateEdit2->text() + "]\n";
    text += QString("suiCheckBox1: ") + (dialog.suiCheckBox1->isChecked() ? "ticked" : "not ticked") + "\n";
    return text.toStdString();
  }

  // Sorted by ICO, the neighbouring row 12345678 always comes first; tests take this as a
  // before/after snapshot to prove nothing changed.
  std::string rows() {
    return db.query(
        "SELECT ICO,poslzmena,precteno,ZAPSANO,STOP_OD,STOP_DO,VYLUKA_OD,VYLUKA_DO FROM skola ORDER BY ICO");
  }
  // The expectations show that a.txt holds only the latest statement the dialog ran, ended by
  // ";\r\n": after a write the showing's select is gone.
  std::string traceFile() const { return readFile(dir.file("a.txt")); }
  // Only statements logged under the dialog connection's thread id are returned. The server logs
  // them without the trailing ";" that the trace file has.
  std::vector<std::string> statements() { return db.statementsOf(connection.threadId()); }

  // Types into a field after giving it the focus as the Tab key does (which selects its text).
  static void typeInto(QLineEdit* field, const QString& text) {
    // Each processEvents lets the focus change be delivered before the next step, so a mask edit's
    // check on leaving runs where the test expects it.
    field->clearFocus();  // a field that has the focus already takes it anew
    QApplication::processEvents();
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Tab focus selected the old text, so typing replaces it: "0800" into a field showing 07:30
    // reads 08:00, as the written STOP_OD='08:00' confirms.
    QTest::keyClicks(field, text);
  }
  void click(QAbstractButton* button) {
    // Tests that expect a refusal on leaving a field rely on this helper's processEvents rather
    // than a bare mouseClick.
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();  // a refusal follows the click once the focus change has finished
  }

  WebDb db;
  ScopedWorkDir dir;
  WebConnection connection{db.settings()};
  TFinternet2 dialog{connection};
};

// Stamps show as day.month.year without leading zeros plus the time, so '2016-01-04 07:05:09'
// reads "4.1.2016 07:05:09". The stored " 7:30" keeps its blank.
const std::string kStoredFields =
    "suiEdit1: 4.1.2016 07:05:09\n"
    "suiEdit2: 5.1.2016 12:00:00\n"
    "suiEdit3: 6.1.2016 23:59:59\n"
    "suiMaskEdit1: [ 7:30]\n"
    "suiMaskEdit2: [13:30]\n"
    "DateEdit1: [4.1.2016]\n"
    "DateEdit2: [8.1.2016]\n"
    "suiCheckBox1: ticked\n";

TEST_F(Finternet2Test, EachShowingReadsTheSchoolRow) {
  // At creation the query has no WHERE; each showing runs it with the ICO condition added, as the
  // trace on the next lines shows.
  EXPECT_EQ(dialog.ZQuery2.sql(), std::vector<std::string>{"select * from skola"}) << "the lines at creation";
  storeSchoolRow(
      "'2016-01-04 07:05:09','2016-01-05 12:00:00','2016-01-06 23:59:59',' 7:30','13:30',"
      "'2016-01-04','2016-01-08'");
  showDialog();
  EXPECT_EQ(fields(), kStoredFields);
  // The trace holds the select once, ended with ";\r\n"; the server log lists the character-set
  // statement first, so the connection is opened by the showing.
  EXPECT_EQ(traceFile(), "select * from skola WHERE ICO='60418273';\r\n");
  EXPECT_EQ(statements(),
            (std::vector<std::string>{"SET CHARACTER SET cp1250", "select * from skola WHERE ICO='60418273'"}));
  EXPECT_TRUE(errorBoxes.shown().empty());
  // The query is closed again once the row is read.
  EXPECT_FALSE(dialog.ZQuery2.active());

  // The operator unticks the box and types a time, then leaves; the next showing overwrites everything with what
  // is stored, the box included (an outage with one day stored counts as an outage).
  QTest::mouseClick(dialog.suiCheckBox1, Qt::LeftButton);
  // This edit and the untick are discarded by "Zpět"; the next showing must not keep them.
  typeInto(dialog.suiMaskEdit2, "1400");
  click(dialog.suiButton1);
  ASSERT_FALSE(dialog.isVisible());
  // STOP_OD NULL reads back as an empty mask, and VYLUKA_OD NULL with VYLUKA_DO set still ticks
  // the box, as the expectation below shows.
  db.exec(
      "UPDATE skola SET poslzmena='2017-02-03 04:05:06',STOP_OD=NULL,VYLUKA_OD=NULL,VYLUKA_DO='2017-03-31' "
      "WHERE ICO='60418273'");
  showDialog();
  EXPECT_EQ(fields(),
            "suiEdit1: 3.2.2017 04:05:06\n"
            "suiEdit2: 5.1.2016 12:00:00\n"
            "suiEdit3: 6.1.2016 23:59:59\n"
            "suiMaskEdit1: [  :  ]\n"
            "suiMaskEdit2: [13:30]\n"
            "DateEdit1: []\n"
            "DateEdit2: [31.3.2017]\n"
            "suiCheckBox1: ticked\n");

  // Ticked by the operator, then no outage stored: unticked.
  click(dialog.suiButton1);
  // With both outage days NULL, the showing unticks the box whatever state it was left in.
  db.exec("UPDATE skola SET VYLUKA_DO=NULL WHERE ICO='60418273'");
  showDialog();
  EXPECT_FALSE(dialog.suiCheckBox1->isChecked());
}

// A school the web does not know: the refusal names the ICO, the settings file and its key, and the dialog closes
// again without writing.
TEST_F(Finternet2Test, NoRowForTheSchoolIsRefused) {
  storeSchoolRow(
      "'2016-01-04 07:05:09','2016-01-05 12:00:00','2016-01-06 23:59:59',' 7:30','13:30',"
      "'2016-01-04','2016-01-08'");
  showDialog();
  click(dialog.suiButton1);
  // The row goes after a successful showing, so what is left from the earlier read must not be
  // written.
  db.exec("DELETE FROM skola WHERE ICO='60418273'");
  const std::string before = rows();
  // The second context element is the settings file path the refusal quotes, non-ASCII letters
  // included.
  dialog.setRunContext({kIco, "/home/jídelna/.config/lunvera/lunvera.ini"});

  // showDialog is not used: the dialog closes itself through a queued close, so waiting for it to
  // become active would fail.
  dialog.show();
  QApplication::processEvents();  // the queued close
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(errorBoxes.shown(),
            std::vector<std::string>{cz(
                "Webová databáze nezná školu s IČO 60418273: tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani "
                "odesláno.\nZkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n"
                "/home/jídelna/.config/lunvera/lunvera.ini\nJe-li IČO správné, školu do webové databáze "
                "zaregistruje poskytovatel webové služby: obraťte se na něj.")});
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // "Zapsat" is disabled, so nothing read earlier can be written after the refusal.
  EXPECT_FALSE(dialog.suiButton2->isEnabled());
  EXPECT_EQ(traceFile(), "select * from skola WHERE ICO='60418273';\r\n");
  EXPECT_EQ(rows(), before) << "no row changes";
  for (const std::string& statement : statements()) EXPECT_EQ(statement.find("UPDATE"), std::string::npos);
}

// The outage as stored: a write of the service window alone keeps it; unticking and "Zapsat" clears it.
TEST_F(Finternet2Test, AStoredOutageIsKeptUnlessUnticked) {
  // Both cases change only STOP_OD, so the second line of the UPDATE shows how the box alone
  // decides the outage columns.
  struct Case {
    const char* name;
    bool untick;
    const char* secondLine;
    const char* outage;  // VYLUKA_OD|VYLUKA_DO afterwards
  } cases[] = {
      {"only the service window changed", false, ",VYLUKA_OD='2027-02-01',VYLUKA_DO='2027-02-05'",
       "2027-02-01|2027-02-05\n"},
      {"unticked", true, ",VYLUKA_OD=NULL,VYLUKA_DO=NULL", "NULL|NULL\n"},
  };
  for (const Case& c : cases) {
    // The row is stored anew each case, since the first case leaves the outage in place and the
    // second clears it.
    storeSchoolRow("NULL,NULL,NULL,'07:30','13:30','2027-02-01','2027-02-05'");
    showDialog();
    EXPECT_TRUE(dialog.suiCheckBox1->isChecked()) << c.name;
    typeInto(dialog.suiMaskEdit1, "0800");
    if (c.untick) QTest::mouseClick(dialog.suiCheckBox1, Qt::LeftButton);
    click(dialog.suiButton2);
    EXPECT_FALSE(dialog.isVisible()) << c.name;
    // The statement spans three lines joined by "\r\n": the service window, then the outage
    // assignments starting with a comma, then the WHERE clause.
    EXPECT_EQ(traceFile(), "UPDATE skola SET STOP_OD='08:00',STOP_DO='13:30'\r\n" + std::string(c.secondLine) +
                               "\r\n WHERE ICO='60418273';\r\n")
        << c.name;
    EXPECT_EQ(db.query("SELECT VYLUKA_OD,VYLUKA_DO FROM skola WHERE ICO='60418273'"), c.outage) << c.name;
    EXPECT_TRUE(errorBoxes.shown().empty()) << c.name;
  }
}

// A date typed or picked ticks the box, so that it is written; erasing it again leaves the box to the operator.
TEST_F(Finternet2Test, ATypedOrPickedDateTicksTheBox) {
  struct Case {
    const char* name;
    // Each edit receives the shown dialog, so the lambdas capture nothing from the fixture.
    std::function<void(TFinternet2&)> edit;
    bool ticked;
  } cases[] = {
      {"typed first day", [](TFinternet2& d) { typeInto(d.DateEdit1, "1.2.2027"); }, true},
      {"typed last day", [](TFinternet2& d) { typeInto(d.DateEdit2, "5.2.2027"); }, true},
      {"picked",
       [](TFinternet2& d) {
         // The drop button opens the picker, which takes the focus; Return there accepts the
         // offered day and should tick the box like a typed date.
         QTest::mouseClick(d.DateEdit1->dropButton(), Qt::LeftButton);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       true},
      {"typed, then erased: stays ticked",
       [](TFinternet2& d) {
         // One typed character ticks the box; erasing it empties the field but leaves the box
         // ticked.
         typeInto(d.DateEdit1, "1");
         QTest::keyClick(d.DateEdit1, Qt::Key_Backspace);
       },
       true},
  };
  for (const Case& c : cases) {
    storeSchoolRow("NULL,NULL,NULL,'07:30','13:30',NULL,NULL");
    showDialog();
    ASSERT_FALSE(dialog.suiCheckBox1->isChecked()) << c.name;
    c.edit(dialog);
    EXPECT_EQ(dialog.suiCheckBox1->isChecked(), c.ticked) << c.name;
    // Each case ends with a rejection so the next showDialog starts a fresh showing that reads the
    // row again.
    dialog.reject();
  }
  EXPECT_TRUE(errorBoxes.shown().empty());
}

TEST_F(Finternet2Test, ZapsatWritesOneUpdate) {
  // The stored row is the same for both cases; only the box differs, so secondLine shows that the
  // box alone decides whether the outage is written or cleared.
  struct Case {
    const char* name;
    bool ticked;
    std::string secondLine;
    std::string schoolRow;  // the school's row afterwards
  } cases[] = {
      {"not ticked: the stored outage is cleared", false, ",VYLUKA_OD=NULL,VYLUKA_DO=NULL",
       "60418273|2016-01-04 07:05:09|NULL|NULL|07:30|13:30|NULL|NULL\n"},
      {"ticked", true, ",VYLUKA_OD='2016-01-04',VYLUKA_DO='2016-01-08'",
       "60418273|2016-01-04 07:05:09|NULL|NULL|07:30|13:30|2016-01-04|2016-01-08\n"},
  };
  for (const auto& c : cases) {
    storeSchoolRow("'2016-01-04 07:05:09',NULL,NULL,'07:30','13:30','2016-01-04','2016-01-08'");
    showDialog();
    // setChecked sets the box without the dates changing, so a stored outage is written exactly as
    // it was read.
    dialog.suiCheckBox1->setChecked(c.ticked);
    click(dialog.suiButton2);
    EXPECT_TRUE(errorBoxes.shown().empty()) << c.name;
    EXPECT_FALSE(dialog.isVisible()) << c.name;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
    // The trace and the server log must hold the same three lines; only the ";" and the framing
    // differ.
    const std::string lines[] = {"UPDATE skola SET STOP_OD='07:30',STOP_DO='13:30'", c.secondLine,
                                 " WHERE ICO='60418273';"};
    EXPECT_EQ(traceFile(), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n") << c.name;
    // One statement: the server logs it without the blanks before it and the ";" after it.
    EXPECT_EQ(statements().back(), lines[0] + "\r\n" + lines[1] + "\r\n WHERE ICO='60418273'") << c.name;
    // Only STOP and VYLUKA columns change: the kIco row's stamps keep their stored values and the
    // neighbouring row is untouched.
    EXPECT_EQ(rows(), "12345678|2015-05-05 05:05:05|NULL|NULL|06:00|14:00|NULL|NULL\n" + c.schoolRow) << c.name;
  }
}

TEST_F(Finternet2Test, TypedAndUntouchedFieldsAreWrittenAsTheyRead) {
  // STOP_DO is NULL and is never typed into, so it shows as an empty mask.
  storeSchoolRow("NULL,NULL,NULL,'09:00',NULL,NULL,NULL");
  showDialog();
  typeInto(dialog.suiMaskEdit1, " 7:30");  // a blank in front stays
  QTest::mouseClick(dialog.suiCheckBox1, Qt::LeftButton);
  // Ticking first, then typing the same day into both date fields, gives a one-day outage, which
  // is accepted.
  typeInto(dialog.DateEdit1, "08.01.2016");  // suiMaskEdit2 untouched; one day's outage
  typeInto(dialog.DateEdit2, "08.01.2016");
  click(dialog.suiButton2);
  EXPECT_TRUE(errorBoxes.shown().empty());
  EXPECT_EQ(traceFile(),
            "UPDATE skola SET STOP_OD=' 7:30',STOP_DO='  :  '\r\n,VYLUKA_OD='2016-01-08',VYLUKA_DO='2016-01-08'\r\n"
            " WHERE ICO='60418273';\r\n");
  // CONCAT with brackets shows that the leading blank and the blank mask "  :  " reach the
  // database as typed.
  EXPECT_EQ(db.query("SELECT CONCAT('[',STOP_OD,'][',STOP_DO,']'),VYLUKA_OD,VYLUKA_DO FROM skola WHERE ICO='60418273'"),
            "[ 7:30][  :  ]|2016-01-08|2016-01-08\n");
}

// Values that would store a wrong setting are refused with a Czech message before anything is saved or sent: the
// server's log shows no UPDATE and the row stays. The edges of the day and a one-day outage are written.
TEST_F(Finternet2Test, WrongTimesAndOutagesAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    // In the "no time" case the literal is escaped once for C++ and once for SQL; the refusal
    // quotes the stored text, showing that a stored value is also checked when it was never
    // edited.
    const char* stored;  // the school's row: STOP_OD, STOP_DO, VYLUKA_OD, VYLUKA_DO
    std::function<void(TFinternet2&)> edit;
    // Only the "edges of the day" case has an empty refusal: 00:00, 23:59 and an outage whose
    // first and last days are equal must all be written.
    const char* refusal;  // "" when the values are written
  } cases[] = {
      {"hour 25, minute 99", "'07:30','13:30',NULL,NULL", [](TFinternet2& d) { typeInto(d.suiMaskEdit1, "2599"); },
       "Čas „25:99“ v poli „Denní servis od“ není platný: zadejte čas od 00:00 do 23:59."},
      {"24:00", "'07:30','13:30',NULL,NULL", [](TFinternet2& d) { typeInto(d.suiMaskEdit2, "2400"); },
       "Čas „24:00“ v poli „Denní servis do“ není platný: zadejte čas od 00:00 do 23:59."},
      {"minute 60", "'07:30','13:30',NULL,NULL", [](TFinternet2& d) { typeInto(d.suiMaskEdit2, "1360"); },
       "Čas „13:60“ v poli „Denní servis do“ není platný: zadejte čas od 00:00 do 23:59."},
      {"a stored value that is no time", "'x\\\\:''0','13:30',NULL,NULL", [](TFinternet2&) {},
       "Čas „x\\:'0“ v poli „Denní servis od“ není platný: zadejte čas od 00:00 do 23:59."},
      {"outage without its last day", "'07:30','13:30','2016-01-04',NULL",
       [](TFinternet2& d) { d.suiCheckBox1->setChecked(true); },
       "Výluka: vyplňte datum od i datum do, nebo výluku nezaškrtávejte."},
      {"outage without its first day", "'07:30','13:30',NULL,'2016-01-08'",
       [](TFinternet2& d) { d.suiCheckBox1->setChecked(true); },
       "Výluka: vyplňte datum od i datum do, nebo výluku nezaškrtávejte."},
      {"outage ending before it starts", "'07:30','13:30','2016-01-08','2016-01-04'",
       [](TFinternet2& d) { d.suiCheckBox1->setChecked(true); },
       "Výluka: datum do (4.1.2016) je dřív než datum od (8.1.2016)."},
      {"the edges of the day, a one-day outage", "'07:30','13:30','2016-01-08','2016-01-08'",
       [](TFinternet2& d) {
         typeInto(d.suiMaskEdit1, "0000");
         typeInto(d.suiMaskEdit2, "2359");
         d.suiCheckBox1->setChecked(true);
       },
       ""},
  };
  for (const Case& c : cases) {
    // The three NULL stamps come first, so `stored` fills STOP_OD, STOP_DO, VYLUKA_OD and
    // VYLUKA_DO in that order.
    storeSchoolRow(std::string("NULL,NULL,NULL,") + c.stored);
    const std::string before = rows();
    showDialog();
    c.edit(dialog);
    // Clearing after the edit leaves only the boxes that the click on "Zapsat" causes.
    errorBoxes.clear();
    click(dialog.suiButton2);
    const std::vector<std::string> written = statements();
    // An empty refusal string means the case expects the write to succeed.
    if (*c.refusal) {
      EXPECT_EQ(errorBoxes.shown(), std::vector<std::string>{cz(c.refusal)}) << c.name;
      EXPECT_TRUE(dialog.isVisible()) << c.name;
      EXPECT_EQ(rows(), before) << c.name;
      // The trace still holds the showing's select, so the refusal comes before the statement
      // reaches the trace file.
      EXPECT_EQ(traceFile(), "select * from skola WHERE ICO='60418273';\r\n") << c.name;
      for (const std::string& statement : written) EXPECT_EQ(statement.find("UPDATE"), std::string::npos) << c.name;
      // The refused dialog stays open, so it is closed before the next case shows it again.
      dialog.reject();
    } else {
      EXPECT_TRUE(errorBoxes.shown().empty()) << c.name;
      EXPECT_FALSE(dialog.isVisible()) << c.name;
      EXPECT_EQ(written.back(),
                "UPDATE skola SET STOP_OD='00:00',STOP_DO='23:59'\r\n,VYLUKA_OD='2016-01-08',VYLUKA_DO='2016-01-08'"
                "\r\n WHERE ICO='60418273'")
          << c.name;
    }
  }
}

TEST_F(Finternet2Test, DatabaseErrorsAreShownAndTheDialogStays) {
  storeSchoolRow(
      "'2016-01-04 07:05:09','2016-01-05 12:00:00','2016-01-06 23:59:59',' 7:30','13:30',"
      "'2016-01-04','2016-01-08'");
  showDialog();
  // The table disappears after a successful read, so only the write meets the server error.
  db.exec("DROP TABLE skola");
  // What happened, the server's text, then what the refused statement left behind and whom to ask.
  const std::string error =
      cz("Webová databáze „") + db.database() + cz("“ na 127.0.0.1:") + std::to_string(db.port()) +
      cz(" odmítla provést příkaz.\nSQL Error: Table '") + db.database() + ".skola' doesn't exist.\n" +
      cz("Co zůstalo: příjem změn předá jídelně všechny změny, nebo žádnou, a na internetu je označí jako přečtené "
         "až potom; odesílání ponechá hotové etapy na internetu a etapu s chybou odešle příště znovu; nastavení se "
         "nezapíše. Pošlete text chyby správci webové databáze (poskytovateli služby).");

  // The expected message is built from the database name and port, so it matches whichever
  // throwaway database the run uses.
  click(dialog.suiButton2);
  EXPECT_EQ(errorBoxes.shown(), std::vector<std::string>{error});
  EXPECT_TRUE(dialog.isVisible()) << "a failed write keeps the dialog open";
  // The trace is written before the statement is sent, so it holds the statement that failed.
  EXPECT_EQ(traceFile(),
            "UPDATE skola SET STOP_OD=' 7:30',STOP_DO='13:30'\r\n,VYLUKA_OD='2016-01-04',VYLUKA_DO='2016-01-08'\r\n"
            " WHERE ICO='60418273';\r\n")
      << "a.txt holds the statement that failed";
  click(dialog.suiButton1);

  // The next showing cannot read, shows the same box again, keeps the old field values and leaves
  // "Zapsat" disabled.
  showDialog();
  EXPECT_EQ(errorBoxes.shown(), (std::vector<std::string>{error, error}));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(fields(), kStoredFields) << "the fields stay as they were";
  EXPECT_FALSE(dialog.suiButton2->isEnabled()) << "what was not read is not written";
}

// A write that fails after the connection's end: before any connection nothing was written; a statement whose
// answer never came (the row locked by another session, a limit of 1 s) may have been written, and the box says
// so. The dialog stays with the typed values either way.
TEST_F(Finternet2Test, AFailedWriteSaysWhetherTheSettingsWereWritten) {
  struct Case {
    const char* name;
    std::function<void(WebSettings&)> change;
    bool lockRow;
    const char* headline;
    const char* note;
  } cases[] = {
      {"no connection", [](WebSettings& s) { s.port = static_cast<int>(closedPort()); }, false, " není dostupná",
       "Nastavení se nezapsalo: spojení s webovou databází se nenavázalo."},
      {"no answer", [](WebSettings& s) { s.statementTimeout = 1; }, true, " neodpověděla do 1 s.",
       "Zda webová databáze nastavení zapsala, nelze říct: její odpověď nepřišla."},
  };
  for (const Case& c : cases) {
    storeSchoolRow("NULL,NULL,NULL,' 7:30','13:30',NULL,NULL");
    // The previous case left changed settings on the connection, so each case first restores the
    // working ones for the read.
    connection.setSettings(db.settings());
    showDialog();
    WebSettings settings = db.settings();
    c.change(settings);
    // Changed only after the showing, the settings let the read succeed and make only the write
    // fail.
    connection.setSettings(settings);
    WebConnection holder(db.settings());
    // While another session holds a write lock on skola, the dialog's UPDATE waits and hits the 1
    // s statement limit.
    if (c.lockRow) holder.execute("LOCK TABLES skola WRITE");
    click(dialog.suiButton2);
    // Closing the holder releases the lock before the next case stores the row.
    holder.close();
    ASSERT_EQ(errorBoxes.shown().size(), 1u) << c.name;
    // The box text is converted from cp1250 so that it can be searched with the UTF-8 literals in
    // the cases.
    const std::string box = utf8FromCp1250(errorBoxes.shown()[0]);
    EXPECT_NE(box.find(c.headline), std::string::npos) << c.name << ": " << box;
    EXPECT_NE(box.find(std::string(c.note) + " Hodnoty zůstávají v okně; až bude server odpovídat, stiskněte "
                                             "„Zapsat“ znovu."),
              std::string::npos)
        << c.name << ": " << box;
    EXPECT_TRUE(dialog.isVisible()) << c.name;
    click(dialog.suiButton1);
    errorBoxes.clear();
  }
}

// After a showing that could not read the stored values, neither "Zapsat" nor Enter sends anything, even once the
// database (or the trace file) works again; the next showing that reads them enables "Zapsat" again.
TEST_F(Finternet2Test, AFailedReadWritesNothing) {
  struct Case {
    const char* name;
    std::function<void()> breakRead, mend;
  } cases[] = {
      {"table missing", [&] { db.exec("RENAME TABLE skola TO skola_pryc"); },
       [&] { db.exec("RENAME TABLE skola_pryc TO skola"); }},
      {"trace file not writable",
       [&] {
         // A folder under the trace file's name makes the next attempt to create a.txt fail.
         std::filesystem::remove(dir.file("a.txt"));
         std::filesystem::create_directory(dir.file("a.txt"));
       },
       [&] { std::filesystem::remove(dir.file("a.txt")); }},
  };
  for (const auto& c : cases) {
    storeSchoolRow("NULL,NULL,NULL,'07:30','13:30','2016-01-04','2016-01-08'");
    const std::string before = rows();
    // The read is broken before the showing, so the showing itself fails and leaves a single box.
    c.breakRead();
    errorBoxes.clear();
    showDialog();
    EXPECT_EQ(errorBoxes.shown().size(), 1u) << c.name;
    EXPECT_FALSE(dialog.suiButton2->isEnabled()) << c.name;
    // The read is mended before the attempts, showing that working again is not enough without a
    // fresh showing.
    c.mend();

    // A click on the disabled "Zapsat" and a Return in a field must both leave the row unchanged
    // and add no box.
    click(dialog.suiButton2);
    typeInto(dialog.suiMaskEdit1, "0800");
    QTest::keyClick(dialog.suiMaskEdit1, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << c.name;
    EXPECT_EQ(rows(), before) << c.name;
    for (const std::string& statement : statements())
      EXPECT_EQ(statement.find("UPDATE"), std::string::npos) << c.name << ": " << statement;
    EXPECT_EQ(errorBoxes.shown().size(), 1u) << c.name;

    click(dialog.suiButton1);
    // A showing that reads successfully enables "Zapsat" again.
    showDialog();
    EXPECT_TRUE(dialog.suiButton2->isEnabled()) << c.name << ": read again";
    click(dialog.suiButton1);
  }
}

// Enter writes what was typed, from any control, and closes the dialog; "Zpět" never takes it. A time with a
// digit missing is refused first, as on a click of "Zapsat".
TEST_F(Finternet2Test, EnterWritesTheTypedValues) {
  struct Case {
    const char* name;
    std::function<QWidget*()> focus;
  } cases[] = {
      {"in the time field", [&] { return dialog.suiMaskEdit1; }},
      {"in a date field", [&] { return dialog.DateEdit2; }},
      {"on the check box", [&] { return dialog.suiCheckBox1; }},
      {"on Zpět", [&] { return dialog.suiButton1; }},
  };
  for (const auto& c : cases) {
    storeSchoolRow("NULL,NULL,NULL,'07:30','13:30',NULL,NULL");
    showDialog();
    typeInto(dialog.suiMaskEdit1, "0800");
    dialog.suiCheckBox1->setChecked(true);
    typeInto(dialog.DateEdit1, "2.3.2016");
    typeInto(dialog.DateEdit2, "4.3.2016");
    // Each case moves the focus to a different control before Return, including "Zpět", which must
    // not take the key.
    c.focus()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(c.focus(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible()) << c.name;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
    // The row matches what was typed, so every case wrote through the same path as a click on
    // "Zapsat".
    EXPECT_EQ(db.query("SELECT STOP_OD,STOP_DO,VYLUKA_OD,VYLUKA_DO FROM skola WHERE ICO='60418273'"),
              "08:00|13:30|2016-03-02|2016-03-04\n")
        << c.name;
    EXPECT_TRUE(errorBoxes.shown().empty()) << c.name;
  }

  storeSchoolRow("NULL,NULL,NULL,'07:30','13:30',NULL,NULL");
  showDialog();
  // A single digit leaves the time incomplete; Key_Enter is the keypad key, and it too is refused
  // first.
  typeInto(dialog.suiMaskEdit2, "1");
  QTest::keyClick(dialog.suiMaskEdit2, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_EQ(errorBoxes.shown(),
            std::vector<std::string>{cz("Neplatný čas. Opravte jej, nebo změnu zrušte klávesou Esc.")});
  EXPECT_TRUE(dialog.isVisible());
  // The refused field keeps the focus, so the operator can correct it or press Escape.
  EXPECT_TRUE(dialog.suiMaskEdit2->hasFocus());
  EXPECT_EQ(db.query("SELECT STOP_OD,STOP_DO FROM skola WHERE ICO='60418273'"), "07:30|13:30\n");
}

TEST_F(Finternet2Test, AnUnwritableTraceFileStopsBeforeAnythingIsSent) {
  storeSchoolRow("NULL,NULL,NULL,'07:30','13:30',NULL,NULL");
  // A folder in place of a.txt makes creating the trace file fail during the showing.
  std::filesystem::create_directory(dir.file("a.txt"));  // a folder where the file should go
  showDialog();
  ASSERT_EQ(errorBoxes.shown().size(), 1u);
  // rfind with a start position of 0 only finds a match at the start, so this checks that the
  // message begins with the file error.
  EXPECT_EQ(errorBoxes.shown()[0].rfind("Cannot create file \"a.txt\".", 0), 0u) << errorBoxes.shown()[0];
  EXPECT_EQ(fields(),
            "suiEdit1: \nsuiEdit2: \nsuiEdit3: \nsuiMaskEdit1: [  :  ]\nsuiMaskEdit2: [  :  ]\n"
            "DateEdit1: []\nDateEdit2: []\nsuiCheckBox1: not ticked\n");
  // The trace file failure comes before the connection is opened, so the server logged nothing for
  // this connection.
  EXPECT_EQ(statements(), std::vector<std::string>{}) << "the connection was not even opened";
}

TEST_F(Finternet2Test, ATimeWithADigitMissingIsRefusedAndNothingWritten) {
  storeSchoolRow("NULL,NULL,NULL,'07:30','13:30',NULL,NULL");
  showDialog();
  typeInto(dialog.suiMaskEdit1, "7");
  click(dialog.suiButton2);  // the click takes the focus from the field, which refuses it
  EXPECT_EQ(errorBoxes.shown(),
            std::vector<std::string>{cz("Neplatný čas. Opravte jej, nebo změnu zrušte klávesou Esc.")});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.suiMaskEdit1->hasFocus());
  EXPECT_EQ(traceFile(), "select * from skola WHERE ICO='60418273';\r\n") << "nothing was written";

  // The first Escape restores the value the field had on entry; the second closes the dialog as a
  // rejection.
  QTest::keyClick(dialog.suiMaskEdit1, Qt::Key_Escape);
  EXPECT_EQ(dialog.suiMaskEdit1->maskedText(), "07:30") << "Escape abandons the changes";
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(dialog.suiMaskEdit1, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible()) << "a second Escape is \"Zpět\"";
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // Escape and closing add no box beyond the one refusal.
  EXPECT_EQ(errorBoxes.shown().size(), 1u);
  EXPECT_EQ(traceFile(), "select * from skola WHERE ICO='60418273';\r\n") << "nothing was written";
  EXPECT_EQ(db.query("SELECT STOP_OD FROM skola WHERE ICO='60418273'"), "07:30\n");
}

TEST_F(Finternet2Test, ZpetAndTheTitleBarCloseWithoutWriting) {
  storeSchoolRow("NULL,NULL,NULL,'07:30','13:30','2016-01-04','2016-01-08'");
  const std::string before = rows();
  // Both closers are run through the same steps: a typed time and an unticked box that must not be
  // written.
  QAbstractButton* closers[] = {dialog.suiButton1, dialog.titleBar->closeButton()};
  for (QAbstractButton* closer : closers) {
    showDialog();
    typeInto(dialog.suiMaskEdit1, "0800");
    dialog.suiCheckBox1->setChecked(false);
    click(closer);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  showDialog();
  // The first action of the title bar's window menu closes the dialog, and it too must write
  // nothing.
  dialog.titleBar->windowMenu()->actions().value(0)->trigger();  // the window menu's "Zavřít"
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(rows(), before);
  for (const std::string& statement : statements()) EXPECT_EQ(statement.find("UPDATE"), std::string::npos);
  EXPECT_TRUE(errorBoxes.shown().empty());
}

TEST_F(Finternet2Test, FrameControlsAndTabOrder) {
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Nastavení internetu"));
  EXPECT_EQ(dialog.titleBar->caption(), QString::fromUtf8("Nastavení internetu"));
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  // The client area sits 3 px in from the left and 24 px down from the top of the 648 by 280
  // frame.
  EXPECT_EQ(dialog.client->geometry(), QRect(3, 24, 642, 253));
  EXPECT_EQ(dialog.size(), QSize(648, 280));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
  EXPECT_FALSE(dialog.suiCheckBox1->isChecked());

  // name, place (width and height -1 where the control sizes itself to its text), text, font
  struct Control {
    const char* name;
    QRect place;
    const char* text;
    const char* family;
    int pixels;
  } controls[] = {
      {"Label5", {30, 53, -1, -1}, "Poslední změna přihlášení/odhlášení", "Tahoma", 16},
      {"suiEdit1", {320, 50, 176, 25}, "", "Tahoma", 16},
      {"Label6", {30, 83, -1, -1}, "Poslední čtení z internetu do stravného", "Tahoma", 16},
      {"suiEdit2", {320, 80, 176, 25}, "", "Tahoma", 16},
      {"Label7", {30, 113, -1, -1}, "Poslední zápis stravné na internet", "Tahoma", 16},
      {"suiEdit3", {320, 110, 176, 25}, "", "Tahoma", 16},
      {"suiButton1", {520, 110, 80, 27}, "Zpět", "Tahoma", 15},
      {"Label3", {30, 178, -1, -1}, "Denní servis od", "Tahoma", 16},
      {"suiMaskEdit1", {155, 175, 51, 25}, "", "MS Sans Serif", 16},
      {"Label4", {120, 208, -1, -1}, "do", "Tahoma", 16},
      {"suiMaskEdit2", {155, 206, 51, 25}, "", "MS Sans Serif", 16},
      {"suiCheckBox1", {260, 175, -1, -1}, "výluka ", "Tahoma", 16},
      {"Label1", {340, 178, -1, -1}, "od", "Tahoma", 16},
      {"DateEdit1", {375, 175, 121, 28}, "", "MS Sans Serif", 16},
      {"Label2", {340, 208, -1, -1}, "do", "Tahoma", 16},
      {"DateEdit2", {375, 205, 121, 28}, "", "MS Sans Serif", 16},
      {"suiButton2", {520, 205, 80, 27}, "Zapsat", "Tahoma", 15},
  };
  // .arg(text, family) fills %6 and %7 in one call, then %8 gets the pixel size.
  auto render = [](const QString& name, QRect place, const QString& text, const QString& family, int pixels) {
    return QString("%1 %2,%3,%4,%5 [%6] %7 %8px\n")
        .arg(name)
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height())
        .arg(text, family)
        .arg(pixels);
  };
  QString expected, actual;
  for (const auto& c : controls) {
    expected += render(c.name, c.place, QString::fromUtf8(c.text), c.family, c.pixels);
    // Only direct children of the client area are searched, so a control placed elsewhere fails
    // the ASSERT by name.
    auto* widget = dialog.client->findChild<QWidget*>(c.name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(widget, nullptr) << c.name;
    QRect place = widget->geometry();
    // For self-sizing controls only the position is compared; the size is replaced by -1 to match
    // the table.
    if (c.place.width() < 0) place.setSize({-1, -1});
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    actual += render(c.name, place, text, widget->font().family(), widget->font().pixelSize());
  }
  EXPECT_EQ(actual.toStdString(), expected.toStdString());

  // The Tab key walks the editable fields first, as they read, then the buttons and the stamps, and comes back.
  storeSchoolRow("NULL,NULL,NULL,'07:30','13:30',NULL,NULL");
  showDialog();
  EXPECT_EQ(QApplication::focusWidget(), dialog.suiMaskEdit1) << "the first field has the focus";
  QStringList walked{QApplication::focusWidget()->objectName()};
  // Ten Tabs over the ten focusable controls give eleven names, the last equal to the first, which
  // shows that the order wraps around.
  for (int i = 0; i < 10; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    walked << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(walked.join(' ').toStdString(),
            "suiMaskEdit1 suiMaskEdit2 suiCheckBox1 DateEdit1 DateEdit2 suiButton2 suiButton1 suiEdit1 suiEdit2 "
            "suiEdit3 suiMaskEdit1");
  EXPECT_TRUE(errorBoxes.shown().empty());
}

}  // namespace
