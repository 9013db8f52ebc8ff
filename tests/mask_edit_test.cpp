// The masked time field: its text keeps every place of "!90:00;1;_", typing fills places, leaving a field with a
// required place unfilled is refused until Escape abandons the changes.
#include "app/window/mask_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "app/window/error_box.h"
#include "base/cp1250.h"
#include "support/error_of.h"

namespace {

const QString kTimeMask = QStringLiteral("!90:00;1;_");

// Two time fields in an active window, the error box recorded instead of shown.
class MaskEditWindow : public ::testing::Test {
 protected:
  ErrorBoxRecorder errorBoxes;  // the error boxes, recorded instead of shown
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    first = new MaskEdit(kTimeMask, &window);
    second = new MaskEdit(kTimeMask, &window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Gives the first field the focus as the Tab key does (which selects all of it).
  void enterFirst() {
    second->setFocus(Qt::TabFocusReason);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
  }
  void tabAway() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();  // a refusal is shown once the focus change has finished
  }

  QWidget window;
  MaskEdit* first = nullptr;
  MaskEdit* second = nullptr;
};

TEST(MaskEdit, SetTextKeepsEveryPlace) {
  struct Case {
    const char* name;
    QString stored;
    QString text;
  } cases[] = {
      {"empty", "", "  :  "},
      {"full", "07:30", "07:30"},
      {"blank for the optional digit", " 7:30", " 7:30"},
      {"short hours align right", "7:30", " 7:30"},
      {"blanks only", "  :  ", "  :  "},
      {"what the mask would refuse stays", "ab:cd", "ab:cd"},
      {"too long is cut", "07:30:15", "07:30"},
      {"missing minutes", "07", "07:  "},
  };
  MaskEdit edit(kTimeMask);
  for (const auto& c : cases) {
    edit.setMaskedText(c.stored);
    EXPECT_EQ(edit.maskedText(), c.text) << c.name;
    EXPECT_FALSE(edit.edited()) << c.name;
  }
}

TEST(MaskEdit, CompleteNeedsEveryRequiredPlace) {
  struct Case {
    QString text;
    bool complete;
  } cases[] = {{"07:30", true}, {" 7:30", true}, {"  :  ", false}, {"07:3", false}, {"0 :30", false}};
  MaskEdit edit(kTimeMask);
  for (const auto& c : cases) {
    edit.setMaskedText(c.text);
    EXPECT_EQ(edit.complete(), c.complete) << c.text.toStdString();
    EXPECT_TRUE(edit.acceptable()) << "a text set by the program is not checked: " << c.text.toStdString();
  }
}

TEST_F(MaskEditWindow, TypingFillsPlaces) {
  struct Case {
    const char* name;
    QString stored;
    QString typed;
    QString text;
  } cases[] = {
      {"digits skip the separator", "", "0730", "07:30"},
      {"a typed separator after it is passed over", "", "07:30", "07:30"},
      {"a blank in front", "", " 7:30", " 7:30"},
      {"the separator right-aligns the hours", "", "7:30", " 7:30"},
      {"typing replaces the selected text", "13:45", "0815", "08:15"},
      {"letters are refused", "", "x1y2z34", "12:34"},
      {"a blank cannot stand for a required digit", "", "1 2", "12:  "},
      {"nothing beyond the last place", "", "123456", "12:34"},
  };
  for (const auto& c : cases) {
    first->setMaskedText(c.stored);
    enterFirst();
    QTest::keyClicks(first, c.typed);
    EXPECT_EQ(first->maskedText(), c.text) << c.name;
    EXPECT_EQ(first->text(), QString(c.text).replace(u' ', u'_')) << c.name << ": unfilled places show '_'";
    EXPECT_TRUE(first->edited()) << c.name;
  }
  second->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(first->text(), "12:34") << "out of focus the field shows its text";
}

TEST_F(MaskEditWindow, DeletingBlanksPlaces) {
  first->setMaskedText("07:30");
  enterFirst();
  QTest::keyClick(first, Qt::Key_End);
  QTest::keyClick(first, Qt::Key_Backspace);
  QTest::keyClick(first, Qt::Key_Backspace);
  QTest::keyClick(first, Qt::Key_Backspace);  // passes over the separator
  EXPECT_EQ(first->maskedText(), "0 :  ");
  QTest::keyClick(first, Qt::Key_Home);
  QTest::keyClick(first, Qt::Key_Delete);
  EXPECT_EQ(first->maskedText(), "  :  ");
  EXPECT_EQ(first->cursorPosition(), 0);
}

TEST_F(MaskEditWindow, LeavingWithARequiredDigitMissingIsRefused) {
  first->setMaskedText("07:30");
  enterFirst();
  QTest::keyClicks(first, "7");
  tabAway();
  ASSERT_EQ(errorBoxes.shown(),
            std::vector<std::string>{cz("Neplatný čas. Opravte jej, nebo změnu zrušte klávesou Esc.")});
  EXPECT_TRUE(first->hasFocus()) << "the focus stays in the refused field";
  EXPECT_EQ(first->maskedText(), "7 :  ");

  // Escape abandons the changes: the text the field had when it got the focus, and it may be left.
  QTest::keyClick(first, Qt::Key_Escape);
  EXPECT_EQ(first->maskedText(), "07:30");
  EXPECT_FALSE(first->edited());
  tabAway();
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(errorBoxes.shown().size(), 1u);
}

TEST_F(MaskEditWindow, FieldsThatMayBeLeft) {
  // Empty and untouched, completed by typing, or cleared back to its set text: none is refused.
  first->setMaskedText("");
  enterFirst();
  tabAway();
  EXPECT_TRUE(second->hasFocus());

  enterFirst();
  QTest::keyClicks(first, "1345");
  tabAway();
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(first->maskedText(), "13:45");
  EXPECT_TRUE(errorBoxes.shown().empty());
}

TEST_F(MaskEditWindow, EscapeWithoutChangesIsLeftToTheWindow) {
  first->setMaskedText("07:30");
  enterFirst();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(first, &escape);
  EXPECT_FALSE(escape.isAccepted());
  QTest::keyClicks(first, "1");
  QKeyEvent escapeAgain(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(first, &escapeAgain);
  EXPECT_TRUE(escapeAgain.isAccepted());
  EXPECT_EQ(first->maskedText(), "07:30");
}

}  // namespace
