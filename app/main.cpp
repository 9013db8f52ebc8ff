// The program body: the application, the main window `Form1`, the hidden settings dialog `Finternet2`, the loop.
#include <QApplication>
#include <memory>

#include "app/finternet2.h"
#include "app/tform1.h"

namespace {

// The web service settings dialog on the main window's web connection, owned by the main window.
QDialog* createFinternet2(TForm1& form) {
  return new TFinternet2(
      form.components().ZConnection1, [&form] { return form.schoolIco(); }, &form);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  auto Form1 = std::make_unique<TForm1>();
  Form1->Finternet2 = createFinternet2(*Form1);
  Form1->Finternet2->hide();
  Form1->show();
  const int result = application.exec();
  Form1.reset();  // every window, then both connections
  return result;
}
