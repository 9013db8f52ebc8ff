#pragma once
// How a transfer ended.

/// How a transfer ended.
enum class TransferOutcome {
  Done,     ///< ran to its end without an error
  Failed,   ///< an error ended it, or an error box was shown during it
  Refused,  ///< the upload refused: the web holds changes the import has not read
};
