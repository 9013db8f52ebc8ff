// Czech whatever the desktop's language (the tests run under LC_ALL=C.UTF-8): Qt's standard buttons and the date
// field's calendar, as the program sets them up at start.
#include "app/window/czech.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "app/window/date_edit.h"
#include "app/window/tform1.h"
#include "base/cp1250.h"
#include "support/modal.h"

namespace {

class Czech : public ::testing::Test {
 protected:
  // This runs once for the whole suite on the running application, before any test. A failed
  // switch to Czech stops the suite here.
  static void SetUpTestSuite() { ASSERT_TRUE(useCzech(*QCoreApplication::instance())); }
};

TEST_F(Czech, ConfirmationBoxSaysAnoAndNe) {
  TForm1 form;
  QString buttons;
  // The first function handles the next modal window, and the second opens it. Clicking No closes
  // the box, so the messageBox call returns and the test goes on.
  onNextModal(
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        buttons = box->button(QMessageBox::Yes)->text() + "|" + box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
      },
      [&] { form.messageBox(BoxKind::Confirmation, cz("Změny zapsány. Zobrazit protokol?")); });
  // The ampersand marks each button's keyboard shortcut letter.
  EXPECT_EQ(buttons.toStdString(), "&Ano|&Ne");
}

TEST_F(Czech, DatesAndTheCalendar) {
  EXPECT_EQ(QLocale().name().toStdString(), "cs_CZ");
  DateEdit field;
  // 42373 days after day 0 (30.12.1899) is 4 January 2016.
  field.setDate(42373);  // 4 January 2016, a Monday
  field.show();
  field.showCalendar();
  QCalendarWidget* calendar = field.calendar();
  // Qt gives the calendar's month button this object name.
  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  const QLocale shown = calendar->locale();
  EXPECT_EQ((month->text() + " | " + shown.dayName(1, QLocale::ShortFormat) + " " +
             shown.toString(QDate(2016, 1, 4), QStringLiteral("dddd d. MMMM yyyy")))
                .toStdString(),
            "leden | po pondělí 4. ledna 2016");
  EXPECT_EQ(field.text().toStdString(), "4.1.2016");
}

}  // namespace
