/*
 * Derives the record's file name from its stem and reads it back, so a missing or unreadable file
 * yields the empty text.
 */
#include "db/blocked_import.h"

#include "base/whole_file.h"

std::string blockedImportFile(const std::string& stem) { return stem.empty() ? "" : stem + ".blokace"; }

std::string readBlockedImport(const std::string& stem) {
  if (stem.empty()) return "";
  return tryReadWholeFile(blockedImportFile(stem)).value_or("");
}
