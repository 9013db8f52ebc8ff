#pragma once
// The main window's status line around a transfer: what the operator can do once it has ended, and what a
// database call is waiting for while it lasts. Texts are Windows-1250.

#include <string>

#include "app/run/transfer_outcome.h"
#include "db/wait_notice.h"

/// Which of the two transfer buttons are enabled.
struct TransferButtons {
  bool import = false;
  bool upload = false;
};

/// The status line once a transfer has ended with `outcome` and the window offers `buttons`: what the operator can
/// do next, always as the buttons allow it (a grey button needs a new start of the program).
std::string statusAfterTransfer(TransferOutcome outcome, TransferButtons buttons);

/// Seconds a statement's answer is awaited before the status line says what it waits for.
constexpr int kQuietWaitSeconds = 3;

/// The status line while `wait` has lasted `elapsedSeconds`: "připojuji se k databázi jídelny …" while a server is
/// being reached (with the seconds of its limit once they count), "čekám na webovou databázi: 12 s z 600 s"
/// while a statement's answer is late; "" while a statement's answer is not late yet (the operation's own status
/// stands).
std::string waitStatusText(const DatabaseWait& wait, int elapsedSeconds);
