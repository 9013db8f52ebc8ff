// The protocol after "Ano": the program's own viewer (Windows-1250 text, read-only, monospace, closed by
// "Zavřít" or Escape) and an external viewer named in the settings, with the fall-back when it cannot start.
#include "app/window/protocol_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "base/cp1250.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Watches the modal windows while it lives: records each one (a box by its text, the viewer by its text) and
// closes it, the viewer by Escape.
struct ModalCloser {
  std::string seen;
  QTimer timer;
  ModalCloser() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen += "box: " + box->text().toStdString() + "\n";
        box->button(QMessageBox::Ok)->click();
      } else if (auto* viewer = dynamic_cast<ProtocolViewer*>(modal)) {
        seen += "viewer: " + viewer->text->toPlainText().toStdString() + "\n";
        QTest::keyClick(viewer, Qt::Key_Escape);
      }
    });
    timer.start(20);
  }
};

TEST(ProtocolViewer, ShowsTheWindows1250TextReadOnlyInMonospace) {
  ScopedWorkDir dir;
  std::ofstream("izmeny.txt", std::ios::binary) << cz("Odhlášky  čtvrtek 5.3.2026\r\noběd      3.A     1\r\n");
  ProtocolViewer viewer("izmeny.txt");
  EXPECT_EQ(viewer.text->toPlainText(), q("Odhlášky  čtvrtek 5.3.2026\noběd      3.A     1\n"));
  EXPECT_TRUE(viewer.text->isReadOnly());
  EXPECT_TRUE(QFontInfo(viewer.text->font()).fixedPitch());
  for (const QChar c : q("ěščřžýáíéůúťďňó"))
    EXPECT_TRUE(QFontMetrics(viewer.text->font()).inFont(c)) << static_cast<int>(c.unicode());
  EXPECT_EQ(viewer.closeButton->text(), q("Zavřít"));
  EXPECT_EQ(viewer.windowTitle(), q("Protokol změn – izmeny.txt"));

  // "Zavřít" closes it; a file that cannot be read shows its error instead of the text.
  QTimer::singleShot(100, [&] { viewer.closeButton->click(); });
  EXPECT_EQ(viewer.exec(), QDialog::Accepted);
  ProtocolViewer missing("chybi.txt");
  EXPECT_EQ(missing.text->toPlainText(), q("Cannot open file \"chybi.txt\". No such file or directory"));
}

TEST(ProtocolViewer, SettingsViewerOrOwnWindowAfterSayingWhyNot) {
  ScopedWorkDir dir;
  std::ofstream("izmeny.txt", std::ios::binary) << cz("oběd\r\n");
  // An external viewer that notes what it was given.
  std::ofstream("viewer.sh") << "printf %s \"$1\" >started.txt\n";
  struct Case {
    const char* name;
    std::string viewer;
    std::string seen;     // the modal windows shown, in order
    std::string started;  // what the external viewer was given ("" when it did not run)
  } cases[] = {
      {"no viewer set", "", "viewer: oběd\n\n", ""},
      {"viewer set", "sh viewer.sh", "", "izmeny.txt"},
      {"viewer missing", "/nenalezeno/prohlizec --kodovani=cp1250",
       "box: Prohlížeč protokolu „/nenalezeno/prohlizec --kodovani=cp1250“ (klíč Viewer v oddílu [Protocol] souboru "
       "nastavení) nelze spustit: execvp: No such file or directory.\nProtokol se zobrazí v okně programu.\n"
       "viewer: oběd\n\n",
       ""},
  };
  for (const Case& c : cases) {
    std::remove("started.txt");
    ModalCloser closer;
    showProtocolFile(nullptr, "izmeny.txt", cz(c.viewer.c_str()));
    EXPECT_EQ(closer.seen, c.seen) << c.name;
    EXPECT_EQ(readFile("started.txt"), c.started) << c.name;
  }
}

}  // namespace
