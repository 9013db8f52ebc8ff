// Nothing cut off: every label's and button's text fits inside its control and runs into no other control, in
// every window and dialog, with the typeface the fixed layout is drawn for (DejaVu Sans Condensed, which the
// package depends on). Runs on a real X display (Xvfb) with that font installed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>
#include <string>
#include <vector>

#include "app/run/settings_location.h"
#include "app/run/transfer_status.h"
#include "app/window/dotaz.h"
#include "app/window/error_box.h"
#include "app/window/finternet2.h"
#include "app/window/progress_bar.h"
#include "app/window/protocol_viewer.h"
#include "app/window/tform1.h"
#include "app/window/tpracuji.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "db/web_connection.h"
#include "support/scoped_work_dir.h"

namespace {

// Where the text of `widget` is drawn, in the coordinates of its parent; empty for a control without text.
QRect textRect(QWidget* widget) {
  const QFontMetrics metrics(widget->font());
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text().isEmpty() || label->wordWrap()) return {};
    const QSize size = metrics.size(0, label->text());
    const QRect inside = label->contentsRect();
    QRect r = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, inside);
    return r.translated(label->pos());
  }
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return QRect(r.topLeft(), metrics.size(0, box->text())).translated(box->pos());
  }
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // The caption centred, inside the button's bevel and its margins on both sides.
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    QSize size = metrics.size(0, button->text());
    size.rwidth() += 2 * margin;
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, button->rect()).translated(button->pos());
  }
  return {};
}

// Every text of `window` that spills out of its control or into another control, one line each ("" when none).
std::string clipped(QWidget* window) {
  std::string found;
  const QList<QWidget*> all = window->findChildren<QWidget*>();
  for (QWidget* widget : all) {
    if (!widget->isVisibleTo(window)) continue;
    const QRect text = textRect(widget);
    if (text.isEmpty()) continue;
    const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    if (!widget->geometry().contains(text))
      found += name.toStdString() + " cut off: text " + std::to_string(text.width()) + "x" +
               std::to_string(text.height()) + " in " + std::to_string(widget->width()) + "x" +
               std::to_string(widget->height()) + "\n";
    for (QWidget* other : all) {
      if (other == widget || other->parentWidget() != widget->parentWidget() || !other->isVisibleTo(window)) continue;
      // An empty label paints nothing (the status label shares the band of the small buttons until it is used),
      // and a one-line label only its text.
      QRect painted = other->geometry();
      if (auto* label = qobject_cast<QLabel*>(other)) {
        if (label->text().isEmpty() && label->pixmap().isNull()) continue;
        if (!label->wordWrap() && label->pixmap().isNull()) painted = textRect(label);
      }
      if (painted.intersects(text))
        found += name.toStdString() + " runs into " + other->metaObject()->className() + " " +
                 other->objectName().toStdString() + " at " + std::to_string(other->x()) + "," +
                 std::to_string(other->y()) + "\n";
    }
  }
  return found;
}

TEST(TextFit, TheLayoutsTypefaceIsInstalled) {
  TForm1 form;
  EXPECT_EQ(QFontInfo(form.Button1->font()).family().toStdString(), "DejaVu Sans Condensed")
      << "fonts-dejavu-extra is not installed: the layout's texts are cut off";
}

// The status line's longest texts while the small buttons are hidden: a stage's, each text after a transfer and
// the waits at their longest.
std::vector<std::string> statusLines() {
  std::vector<std::string> lines{cz("noví strávníci - odesílám data")};
  for (TransferOutcome outcome : {TransferOutcome::Done, TransferOutcome::Failed, TransferOutcome::Refused})
    for (bool import : {false, true})
      for (bool upload : {false, true}) lines.push_back(statusAfterTransfer(outcome, {import, upload}));
  for (DatabaseWait::Database database : {DatabaseWait::Database::Web, DatabaseWait::Database::Canteen})
    for (bool connecting : {false, true}) lines.push_back(waitStatusText({database, connecting, 3600, {}}, 3599));
  return lines;
}

// The texts the status line can show between the small buttons: a transfer refused before it hid them, the web's
// waits of the settings dialog and of a transfer's lock, and the settings written.
std::vector<std::string> statusLinesBesideSmallButtons() {
  std::vector<std::string> lines{settingsWrittenText(), statusAfterTransfer(TransferOutcome::Failed, {}),
                                 statusAfterTransfer(TransferOutcome::Failed, {true, true})};
  for (bool connecting : {false, true})
    lines.push_back(waitStatusText({DatabaseWait::Database::Web, connecting, 3600, {}}, 3599));
  return lines;
}

TEST(TextFit, NothingCutOffInAnyWindow) {
  ScopedWorkDir dir;
  TForm1 form;
  form.show();
  EXPECT_EQ(clipped(&form), "") << "main window";
  form.Button3->hide();
  form.Button4->hide();
  form.suiProgressBar1->show();
  form.Label1->setText(toQString(cz("objednávky, datumy - odesílám data")));
  EXPECT_EQ(clipped(&form), "") << "main window during an upload";
  for (const std::string& status : statusLines()) {
    form.Label1->setText(toQString(status));
    EXPECT_EQ(clipped(&form), "") << "main window during or after an upload: " << utf8FromCp1250(status);
  }
  // Before any transfer the small buttons share the band: the status line's texts stay between them.
  form.suiProgressBar1->hide();
  form.Button3->show();
  form.Button4->show();
  for (const std::string& status : statusLinesBesideSmallButtons()) {
    form.Label1->setText(toQString(status));
    EXPECT_EQ(clipped(&form), "") << "main window with the small buttons: " << utf8FromCp1250(status);
  }
  form.Label1->clear();

  WebConnection web;
  TFinternet2 settings(web);
  EXPECT_EQ(clipped(&settings), "") << "settings dialog";

  Dotaz dotaz(&form);
  dotaz.setText(cz("Nyní bude aktualizován program.") + "\r" + cz("Bude proveden restart programu!"));
  dotaz.setButtonCount(1);
  dotaz.setButtonCaption(1, "OK");
  dotaz.setIcon(DotazIcon::Information);
  dotaz.show();
  EXPECT_EQ(clipped(&dotaz), "") << "dotaz";
  dotaz.hide();

  Tpracuji working(&form);
  working.Label1->setText(toQString(cz("Kontrola nové verze")));
  EXPECT_EQ(clipped(&working), "") << "working window";

  ProtocolViewer viewer("izmeny.txt");
  viewer.show();  // laid out
  EXPECT_EQ(clipped(&viewer), "") << "protocol viewer";
}

// A box that names a path shows it whole on a line of its own: the box is wide enough for the path's line, so its
// word wrap never breaks the path (Qt breaks a path at its separators).
TEST(TextFit, PathsInBoxesStayWhole) {
  const std::string path = "/home/jídelna-základní-školy/.config/lunvera/lunvera.ini";
  const AppError errors[] = {AppError::unknownSchool("60418274", path),
                             settingsFileMissing({path, "/etc/lunvera/lunvera.ini"})};
  for (const AppError& error : errors) {
    // The box as the error box shows it, shown without its modal loop so that it is measured once laid out.
    const std::unique_ptr<QMessageBox> box = makeErrorBox(nullptr, error.message());
    box->show();
    QApplication::processEvents();
    const QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().width(),
              QFontMetrics(label->font()).horizontalAdvance(QString::fromStdString(path)))
        << utf8FromCp1250(error.message());
  }
}

}  // namespace
