#pragma once
// What the operator is told of a version check: the message of the window's `dotaz`, which `check-update` prints
// line by line. Texts are Windows-1250.

#include <string>

#include "update/version_check.h"

/// The working window's text while the check runs: "Kontrola nové verze".
std::string updateWorkingText();

/// The message of a finished check.
struct UpdateAnswer {
  /// The text; its lines parted by a carriage return.
  std::string text;
  /// The check failed: `dotaz` shows the stop icon and the command line ends with a failure.
  bool stop = false;
};

/// The message for what a check found in `context`. `install`: the check was to install a newer release (the
/// window's button, `check-update --install`); without it (`check-update`) a newer release is announced with how
/// to install it, and nothing speaks of an installation. A newer release is announced as the update that follows
/// when the program updates itself, else as a package to update. A connection error is "Chyba připojení." with
/// the address tried, the cause and what to check below it; `settingsFile` is the settings file's full path as
/// the operating system gives it (UTF-8), which the hint names. A connection error, a bad signature and a build
/// without a release key that was to install are stop messages.
UpdateAnswer updateAnswer(const UpdateFound& found, const UpdateContext& context, const std::string& settingsFile,
                          bool install = true);

/// The stop message for a release whose signature does not verify.
std::string badSignatureText();
