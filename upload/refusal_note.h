#pragma once
// What the upload's refusal (unread changes on the web) adds when the last change import was stopped.

#include <string>

/// For the lines that stopped the last import (readBlockedImport): a line break, then which change blocks and who
/// can mend it (Czech, Windows-1250); "" for "".
std::string blockedImportNote(const std::string& blockedLines);
