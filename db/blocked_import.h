#pragma once
// The texts that stopped the last change import, kept for the upload: the import records them beside its batch
// (ImportRecord), the upload's refusal names them.

#include <string>

/// The file that holds them for the record `stem` ("<stem>.blokace", readable by its owner only); "" for the empty
/// stem, which keeps no record.
std::string blockedImportFile(const std::string& stem);

/// The lines recorded for `stem` (one per blocking change, Windows-1250); "" when there are none, the file cannot
/// be read or the stem is empty.
std::string readBlockedImport(const std::string& stem);
