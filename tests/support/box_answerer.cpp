/*
 * Answers modal boxes by polling: every 20 ms the event loop fires the timer, which finds the
 * active modal widget. A QMessageBox gets No when it offers No and Ok otherwise, and a Dotaz gets
 * button(1) clicked. Each box's text is appended to `seen`. Boxes are answered only while an event
 * loop runs, as inside a modal exec.
 */
#include "box_answerer.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/window/dotaz.h"

BoxAnswerer::BoxAnswerer() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen += box->text().toStdString() + "\n";
      box->button(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<Dotaz*>(modal)) {
      seen += dialog->textLabel()->text().toStdString() + "\n";
      dialog->button(1)->click();
    }
  });
  timer_.start(20);
}
