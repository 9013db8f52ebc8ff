#pragma once
// The command line's commands, run without a window: the transfers (also as a dry run), the update check and the
// journal.

#include <ostream>

#include "app/cli/command_line.h"

/// Runs the command to its end and returns the exit status (ExitStatus). Status lines, boxes and the error go to
/// `err` (UTF-8); the help, the journal table and the update check's answer go to `out`. A transfer takes the
/// school's RunLock and is journaled; a dry run sends only what DryRun lets through, writes its statement files
/// into `line.outDir`, and its protocol and trace files go there too.
int runUnattended(const CommandLine& line, std::ostream& out, std::ostream& err);
