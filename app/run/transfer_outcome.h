#pragma once
// How a transfer ended, and the words and numbers that stand for it.

/// How a transfer ended.
enum class TransferOutcome {
  Done,     ///< ran to its end without an error
  Failed,   ///< an error ended it, or an error box was shown during it
  Refused,  ///< the upload refused: the web holds changes the import has not read
};

/// The journal's result word of an outcome: "hotovo", "chyba", "odmítnuto".
const char* journalResult(TransferOutcome outcome);
