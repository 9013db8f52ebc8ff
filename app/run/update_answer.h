#pragma once
// What the operator is told of a version check: the message of the window's `dotaz`, which `check-update
// --install` prints as a line. Texts are Windows-1250.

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

/// The message for `check`: a newer release is announced as the update that follows when the program updates
/// itself (`selfUpdate`), else as a package to update; a connection error and a bad signature are stop messages.
UpdateAnswer updateAnswer(VersionCheck check, bool selfUpdate);

/// The stop message for a release whose signature does not verify.
std::string badSignatureText();
