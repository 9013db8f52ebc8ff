/*
 * Builds and shows the critical message box for an error, or hands its text to a handler installed
 * with setErrorBoxHandler instead. showError derives the hint and headline from an AppError and
 * passes them to showErrorBox. That function either calls the handler with errorBoxText of the
 * parts or runs a box from makeErrorBox modally.
 */
#include "app/window/error_box.h"

#include <QMessageBox>

#include "app/run/application_title.h"
#include "app/run/error_hint.h"
#include "base/cp1250.h"
#include "base/platform.h"

namespace {
// Null by default, meaning the on-screen box is used; it is set and cleared only through
// setErrorBoxHandler.
void (*errorBoxHandler)(const std::string& shownText) = nullptr;
}  // namespace

std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const std::string& message, const std::string& hint,
                                          const std::string& headline) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, toQString(applicationTitle(programFileName())),
                                           toQString(errorBoxText(message, hint, headline)), QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);  // a server's text is shown as it came, never read as markup
  return box;
}

void showErrorBox(QWidget* parent, const std::string& message, const std::string& hint, const std::string& headline) {
  if (errorBoxHandler != nullptr) {
    errorBoxHandler(errorBoxText(message, hint, headline));
    return;
  }
  // The temporary unique_ptr destroys the box once exec returns.
  makeErrorBox(parent, message, hint, headline)->exec();
}

void showError(QWidget* parent, const AppError& error, const std::string& settingsPath) {
  showErrorBox(parent, error.message(), errorHint(error, settingsPath), errorHeadline(error));
}

void setErrorBoxHandler(void (*handler)(const std::string& shownText)) { errorBoxHandler = handler; }
