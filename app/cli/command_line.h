#pragma once
// The program's arguments: none opens the window; a command runs one transfer, the update check or the journal
// without a window (see usageText()).

#include <string>
#include <vector>

#include "app/run/transfer_outcome.h"

enum class Command { Window, Import, Upload, Sync, CheckUpdate, Check, Journal, Help, Version };

/// Exit statuses of the command line.
enum ExitStatus { kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitRefused = 3 };

/// The exit status of a transfer that ended so.
ExitStatus exitStatus(TransferOutcome outcome);

struct CommandLine {
  Command command = Command::Window;
  std::string settingsPath;                // --settings FILE; empty: the first found (settingsFilePlaces)
  bool dryRun = false;                     // --dry-run (import, upload, sync)
  std::string outDir = "lunvera-preview";  // --out DIR (with --dry-run)
  bool install = false;                    // --install (check-update)
  int lastRuns = 10;                       // --last N (journal)
  std::string error;                       // the usage error (UTF-8); empty when the arguments are right
};

/// Reads the arguments after the program's name. "--help" or "-h" anywhere asks for the help, "--version" anywhere
/// (without "--help") for the version. "--opt VALUE" and
/// "--opt=VALUE" are the same. An unknown command or option, a missing or wrong value, an option that does not
/// belong to the command, or a second command sets `error`.
CommandLine parseCommandLine(const std::vector<std::string>& args);

/// The text of "lunvera --help" (UTF-8): commands, options and exit statuses.
std::string usageText();
