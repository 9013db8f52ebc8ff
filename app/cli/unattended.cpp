#include "app/cli/unattended.h"

#include <memory>

#include "app/cli/console_shell.h"
#include "app/cli/setup_check.h"
#include "app/run/error_hint.h"
#include "app/run/error_text.h"
#include "app/run/first_start.h"
#include "app/run/journal_table.h"
#include "app/run/preview_files.h"
#include "app/run/program_settings.h"
#include "app/run/secrets.h"
#include "app/run/settings_location.h"
#include "app/run/state_folder.h"
#include "app/run/transfer_run.h"
#include "app/run/update_answer.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/program_version.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/trace_file.h"
#include "update/version_check.h"

namespace {

const char* operationName(Command c) {
  switch (c) {
    case Command::Import:
      return "import";
    case Command::Upload:
      return "upload";
    default:
      return "sync";
  }
}

TransferOperations operationsOf(Command c) {
  switch (c) {
    case Command::Import:
      return TransferOperations::Import;
    case Command::Upload:
      return TransferOperations::Upload;
    default:
      return TransferOperations::ImportThenUpload;
  }
}

// The error box's text under its Czech headline and with the Czech hint of what to check, as the window shows
// them, for standard error in UTF-8.
std::string errorLines(const std::string& message, const std::string& hint, const std::string& headline = "") {
  return utf8FromCp1250(errorBoxText(message, hint, headline));
}

// A box text (Windows-1250, its lines parted by CR) as one line of UTF-8, as the console shell prints boxes.
std::string oneLineText(const std::string& boxText) {
  std::string text = utf8FromCp1250(boxText);
  for (char& c : text)
    if (c == '\r') c = ' ';
  return text;
}

// A preview: once the web lock is held, every statement goes to the statement files in `outDir` instead of the
// servers, and the protocol and the trace files go there too; it neither reads nor keeps the import's record, which
// only real writes make.
void setUpPreview(TransferSetup& setup, Components& c, const CommandLine& line, const std::string& schoolIco,
                  std::unique_ptr<PreviewFiles>& preview) {
  const std::string outDir = fullPath(line.outDir);
  setup.fileFolder = outDir + "/";
  setup.keepsRecord = false;
  // Taken before a preview's recording starts: the lock is no statement of the run.
  setup.onLocked = [&c, &line, &preview, outDir, schoolIco] {
    preview = std::make_unique<PreviewFiles>(outDir);
    c.ZConnection1.setDryRun(preview.get());
    c.ZConnection22.setDryRun(preview.get());
    // The real sync's upload reads the school's row as its import left it (changes read): a preview's import
    // marks a session copy of that row instead of the real one, so the upload's preview runs as the real one.
    // The import's stamp then finds the row (or none) as the real one does, so a preview refuses a school the
    // web does not know as the real import does.
    if (line.command != Command::Upload)
      withConnectionOrigin(c.ZConnection1,
                           [&] { c.ZConnection1.standInForDryRun("skola", "ICO=" + webText(schoolIco)); });
  };
}

int transfer(const CommandLine& line, const std::string& settingsPath, std::ostream& err) {
  const ProgramSettings program = readProgramSettings(SettingsFile(settingsPath));
  const WebSettings& web = program.web;
  const CanteenSettings& canteen = program.canteen;
  // A transfer needs both passwords: what the office has not filled in yet is said before anything is tried.
  if (const SetupGaps gaps = setupGaps(program); gaps.any()) {
    err << utf8FromCp1250(setupGapsText(gaps)) << std::endl;
    return kExitFailed;
  }

  ConsoleShell console(err, standardErrorIsTerminal(), line.dryRun ? "náhled: " : "");
  std::string operation = operationName(line.command);
  if (line.dryRun) operation += " --dry-run";
  TransferSetup setup{program, operation, operationsOf(line.command)};
  // The command line's connections serve this one run.
  setup.closeAtEnd = true;
  Components c(web, canteen);
  std::unique_ptr<PreviewFiles> preview;
  if (line.dryRun) setUpPreview(setup, c, line, program.schoolIco, preview);
  std::string current;
  setup.onOperation = [&current](const std::string& name) { current = name; };
  console.onStage = [&](const std::string& stage) {
    if (preview) preview->beginStage(current, stage);
  };
  const TransferEnd end = runTransfer(console, c, setup, [](const std::function<void()>& work) { work(); });
  console.endStages();
  if (preview) preview->close();

  if (!end.journalError.empty()) err << "deník: " << end.journalError << std::endl;
  // Standard error ends up in the system's log under a scheduler: no password goes there either.
  if (!end.error.empty())
    err << errorLines(withoutSecrets(end.error, {web.password, canteen.password}), end.hint, end.headline) << std::endl;
  if (end.outcome == TransferOutcome::Done && preview) {
    err << "náhled: příkazy jsou ve složce " << fullPath(line.outDir) << ", v databázích se nic nezměnilo" << std::endl;
  }
  return exitStatus(end.outcome);
}

// A box text (Windows-1250, its lines parted by CR) as lines of UTF-8.
std::string consoleLines(const std::string& boxText) {
  std::string text = utf8FromCp1250(boxText);
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

// check-update: the window's check and its message, a newer release's setup program started with --install, or
// only reported without it (nothing but the version file is fetched then); fails when the message is a stop
// message. A stop message goes to standard error, the others to standard output.
int checkUpdate(const CommandLine& line, const std::string& settingsPath, std::ostream& out, std::ostream& err) {
  const UpdateContext context = currentUpdateContext(SettingsFile(settingsPath));
  try {
    if (line.install) err << oneLineText(updateWorkingText()) << std::endl;
    const UpdateFound found = checkForUpdate(context, line.install);
    const UpdateAnswer answer = updateAnswer(found, context, settingsPath, line.install);
    (answer.stop || line.install ? err : out) << consoleLines(answer.text) << std::endl;
    // By its full path: the program directory is not on the search path here.
    if (!found.setupProgram.empty()) StartProgram("\"" + found.setupProgram + "\"", false, false);
    return answer.stop ? kExitFailed : kExitDone;
  } catch (const AppError& e) {
    err << errorLines(e.message(), errorHint(e, settingsPath), errorHeadline(e)) << std::endl;
    return kExitFailed;
  }
}

}  // namespace

int runUnattended(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!line.error.empty()) {
    err << "lunvera: " << line.error << "\n(lunvera --help vypíše použití)" << std::endl;
    return kExitUsage;
  }
  switch (line.command) {
    case Command::Window:
    case Command::Help:
      out << usageText();
      return kExitDone;
    case Command::Version:
      out << "lunvera " << programVersion() << std::endl;
      return kExitDone;
    case Command::Journal:
      out << journalTable(readJournal(journalPath()), line.lastRuns);
      return kExitDone;
    default:
      break;
  }

  std::string settingsPath;
  try {
    settingsPath = findSettingsFile(
        settingsFilePlaces(line.settingsPath.empty() ? "" : fullPath(line.settingsPath), ProgramDirectory()));
  } catch (const AppError&) {
    // No file yet: the same words as the window's at its first start, naming where the file belongs.
    const std::string path = newSettingsFilePath(line.settingsPath.empty() ? "" : fullPath(line.settingsPath),
                                                 ProgramDirectory(), installedFromPackage());
    err << utf8FromCp1250(setupGapsText(missingFileGaps(path))) << std::endl;
    return kExitFailed;
  }
  if (line.command == Command::CheckUpdate) return checkUpdate(line, settingsPath, out, err);
  if (line.command == Command::Check) return runSetupCheck(settingsPath, out);
  return transfer(line, settingsPath, err);
}
