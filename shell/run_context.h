#pragma once
// What an operation runs for, handed down by the room that started it: the school and where its files are, as the
// settings read at the click give them. Operations never ask the Shell for these.

#include <string>

struct RunContext {
  /// The school ICO: eight digits, checked before any operation runs.
  std::string ico;
  /// The settings file's full path as the system gives it; "" when unknown. Named when the web does not know the
  /// school.
  std::string settingsPath;
  /// Folder of the protocol and the trace files: "" the working directory, else a folder ending with "/".
  std::string fileFolder;
  /// Stem of the school's import record (ImportRecord); "" keeps none.
  std::string recordStem;
};
