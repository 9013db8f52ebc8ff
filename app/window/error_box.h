#pragma once
// The error box that shows any error an operation does not handle, and the guard every click handler runs in.

#include <exception>
#include <memory>
#include <string>

#include "app/run/error_text.h"
#include "base/error.h"

class QMessageBox;
class QWidget;

/// The box showErrorBox shows, built but neither shown nor run: errorBoxText(message, hint, headline) as plain
/// text, stop icon, one OK button, title applicationTitle(programFileName()).
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const std::string& message, const std::string& hint = "",
                                          const std::string& headline = "");

/// Shows makeErrorBox(parent, message, hint, headline) modally. Tests can take the box's place with
/// setErrorBoxHandler.
void showErrorBox(QWidget* parent, const std::string& message, const std::string& hint = "",
                  const std::string& headline = "");

/// Shows an error in the error box under its headline and with its hint (errorHeadline, errorHint naming
/// `settingsPath`, the settings file the program reads, its full path as the system gives it).
void showError(QWidget* parent, const AppError& error, const std::string& settingsPath);

/// Replaces the on-screen error box (tests); an empty handler restores it. The handler gets the shown text.
void setErrorBoxHandler(void (*handler)(const std::string& shownText));

/// Runs one click's work; an error it throws is shown in the error box with its hint (naming `settingsPath`) and
/// goes no further, so no exception ever crosses the event loop.
template <typename Action>
void guarded(QWidget* parent, const std::string& settingsPath, Action&& action) {
  try {
    action();
  } catch (const AppError& e) {
    showError(parent, e, settingsPath);
  } catch (const std::exception& e) {
    showErrorBox(parent, e.what());
  }
}
