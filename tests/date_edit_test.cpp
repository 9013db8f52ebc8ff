// The date field: empty is the date 0, dates show as d.M.yyyy, typed text that is no date is refused on leaving,
// and a date picked from the drop-down calendar lands in the field.
#include "app/window/date_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/window/error_box.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "support/error_of.h"

namespace {

// Gives the value of a bare date, built from year, month and day only.
DateTime day(int year, int month, int d) { return encodeDateTime({year, month, d}); }

TEST(DateEdit, DateAndText) {
  struct Case {
    const char* name;
    DateTime set;
    QString text;
    DateTime read;
  } cases[] = {
      {"date 0 empties the field", 0, "", 0},
      {"a date", day(2016, 1, 4), "4.1.2016", day(2016, 1, 4)},
      {"the time of day is dropped", day(2016, 12, 31) + 0.75, "31.12.2016", day(2016, 12, 31)},
      {"a date before day 0", day(1899, 12, 29), "29.12.1899", day(1899, 12, 29)},
  };
  // Starting with text in the field lets the first case show that date 0 empties it.
  DateEdit edit;
  edit.setText("1.1.2000");
  for (const auto& c : cases) {
    edit.setDate(c.set);
    EXPECT_EQ(edit.text(), c.text) << c.name;
    EXPECT_EQ(edit.date(), c.read) << c.name;
  }
}

// date() reads 0 both for blank text and for text that is no date. acceptable() tells them apart:
// blank may stay, while 31 February, the ISO form or a missing year may not. Leading zeros and
// surrounding spaces are accepted.
TEST(DateEdit, TypedText) {
  struct Case {
    QString typed;
    DateTime read;
    bool acceptable;
  } cases[] = {
      {"8.1.2016", day(2016, 1, 8), true},
      {"08.01.2016", day(2016, 1, 8), true},
      {" 8.1.2016 ", day(2016, 1, 8), true},
      {"   ", 0, true},
      {"31.2.2016", 0, false},
      {"2016-01-08", 0, false},
      {"8.1.", 0, false},
  };
  DateEdit edit;
  for (const auto& c : cases) {
    edit.setText(c.typed);
    EXPECT_EQ(edit.date(), c.read) << c.typed.toStdString();
    EXPECT_EQ(edit.acceptable(), c.acceptable) << c.typed.toStdString();
  }
}

class DateEditWindow : public ::testing::Test {
 protected:
  ErrorBoxRecorder errorBoxes;  // the error boxes, recorded instead of shown
  // The window must be shown and active so focus and Tab keystrokes reach real widgets. The
  // QLineEdit gives Tab a place to move to when the field is left.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    edit = new DateEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }

  // Sends Tab to whatever has focus, then processes events. This way the focus change and the
  // field's check on leaving have run before the test asserts.
  void tabAway() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
  }

  QWidget window;
  DateEdit* edit = nullptr;
  QLineEdit* other = nullptr;
};

// Leaving tidies "04.01.2016" to "4.1.2016". Leaving "31.2.2016" records one error box and keeps
// focus in the field. Once the field is cleared it may be left with date 0, and no second box
// appears.
TEST_F(DateEditWindow, LeavingTidiesADateAndRefusesOtherText) {
  QTest::keyClicks(edit, "04.01.2016");
  tabAway();
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(edit->text(), "4.1.2016");

  edit->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(edit, "31.2.2016");
  tabAway();
  ASSERT_EQ(errorBoxes.shown(),
            std::vector<std::string>{
                cz("„31.2.2016“ není platné datum. Zadejte datum jako d.m.rrrr, nebo pole vyprázdněte.")});
  EXPECT_TRUE(edit->hasFocus());

  edit->clear();
  tabAway();
  EXPECT_TRUE(other->hasFocus()) << "an empty field may be left";
  EXPECT_EQ(edit->date(), 0);
  EXPECT_EQ(errorBoxes.shown().size(), 1u);
}

// From Monday 4 January 2016, Right moves to the 5th and Down a week further to the 12th. Return
// picks that day, closes the calendar and gives focus back to the field.
TEST_F(DateEditWindow, PickingFromTheCalendar) {
  edit->setDate(day(2016, 1, 4));
  QTest::mouseClick(edit->dropButton(), Qt::LeftButton);
  QCalendarWidget* calendar = edit->calendar();
  ASSERT_TRUE(calendar->isVisible());
  EXPECT_EQ(calendar->selectedDate(), QDate(2016, 1, 4)) << "the calendar opens on the field's date";

  // The keys go to whatever widget took focus when the calendar opened, which the test takes to be
  // the day grid.
  QWidget* days = QApplication::focusWidget();
  ASSERT_NE(days, nullptr);
  QTest::keyClick(days, Qt::Key_Right);
  QTest::keyClick(days, Qt::Key_Down);
  QTest::keyClick(days, Qt::Key_Return);
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(edit->text(), "12.1.2016");
  EXPECT_EQ(edit->date(), day(2016, 1, 12));
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_TRUE(errorBoxes.shown().empty());
}

// Alt+Down opens the calendar from the keyboard. An empty field opens it on today's date, and
// Escape closes it without writing a date.
TEST_F(DateEditWindow, AnEmptyFieldOpensTheCalendarOnToday) {
  edit->setDate(0);
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(edit->calendar()->isVisible());
  EXPECT_EQ(edit->calendar()->selectedDate(), QDate::currentDate());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(edit->calendar()->isVisible());
  EXPECT_EQ(edit->text(), "") << "closing the calendar picks nothing";
}

}  // namespace
