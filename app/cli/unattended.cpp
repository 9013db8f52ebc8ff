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
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/program_version.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/trace_file.h"
#include "db/web_run_lock.h"
#include "import/change_import.h"
#include "update/version_check.h"
#include "upload/upload_run.h"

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

void closeQuietly(Connection& connection) {
  try {
    connection.close();
  } catch (const std::exception&) {
    // The run's outcome is decided; a failing close has nothing to add.
  }
}

int transfer(const CommandLine& line, const std::string& settingsPath, std::ostream& err) {
  const SettingsFile settings(settingsPath);
  const ProgramSettings program = readProgramSettings(settings);
  const WebSettings& web = program.web;
  const CanteenSettings& canteen = program.canteen;
  // A transfer needs both passwords: what the office has not filled in yet is said before anything is tried.
  if (const SetupGaps gaps = setupGaps(program); gaps.any()) {
    err << utf8FromCp1250(setupGapsText(gaps)) << std::endl;
    return kExitFailed;
  }

  ConsoleShell console(err, program.schoolIco, standardErrorIsTerminal(), line.dryRun ? "náhled: " : "");
  console.settingsPath = program.path;
  std::string operation = operationName(line.command);
  if (line.dryRun) operation += " --dry-run";

  std::unique_ptr<PreviewFiles> preview;
  std::string current;
  console.onStage = [&](const std::string& stage) {
    if (preview) preview->beginStage(current, stage);
  };
  const TransferEnd end =
      runTransfer(console, {program, settingsPath, operation, {web.password, canteen.password}}, [&](Shell& shell) {
        Components c(web, canteen);
        // Taken before a preview's recording starts: the lock is no statement of the run.
        const WebRunLock webLock(c.ZConnection1, program.schoolIco);
        // A preview's protocol and trace files stay beside its statements; it neither reads nor keeps the
        // import's record, which only real writes make.
        std::string fileFolder;
        std::string recordStem;
        if (!line.dryRun) recordStem = schoolStateStem(program.schoolIco, web);
        if (line.dryRun) {
          const std::string outDir = fullPath(line.outDir);
          preview = std::make_unique<PreviewFiles>(outDir);
          c.ZConnection1.setDryRun(preview.get());
          c.ZConnection22.setDryRun(preview.get());
          fileFolder = outDir + "/";
        }
        TransferOutcome outcome = TransferOutcome::Done;
        try {
          // The real sync's upload reads the school's row as its import left it (changes read): a preview's
          // import marks a session copy of that row instead of the real one, so the upload's preview runs as the
          // real one. The import's stamp then finds the row (or none) as the real one does, so a preview refuses
          // a school the web does not know as the real import does.
          if (line.dryRun && line.command != Command::Upload)
            withConnectionOrigin(
                c.ZConnection1, [&] { c.ZConnection1.standInForDryRun("skola", "ICO=" + webText(program.schoolIco)); });
          if (line.command != Command::Upload) {
            current = "import";
            changeImport(shell, c, fileFolder, recordStem);
          }
          if (line.command != Command::Import) {
            current = "upload";
            if (uploadRun(shell, c, fileFolder, recordStem) == UploadResult::Refused)
              outcome = TransferOutcome::Refused;
          }
        } catch (...) {
          closeQuietly(c.ZConnection1);
          closeQuietly(c.ZConnection22);
          throw;
        }
        closeQuietly(c.ZConnection1);
        closeQuietly(c.ZConnection22);
        return outcome;
      });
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

int checkUpdate(const CommandLine& line, const std::string& settingsPath, std::ostream& out, std::ostream& err) {
  const UpdateContext context = currentUpdateContext(SettingsFile(settingsPath));
  try {
    if (line.install) {
      ConsoleShell console(err, readSchoolIco(SettingsFile(settingsPath)), false);
      versionCheckButton(console, context);
      return console.dotazStop ? kExitFailed : kExitDone;
    }
    // A copy that updates itself fetches the setup program and checks its signature, so "newer" means a release
    // that would install; then it is removed again: nothing is installed. A packaged program fetches only the
    // version file: the package manager brings the new release.
    const VersionCheck result = versionCheck("revivazoz", "lunvera.exe", context.selfUpdate, context);
    if (context.selfUpdate) deleteFile(context.programDirectory + "revivazoz.exe");
    switch (result) {
      case VersionCheck::ConnectionError:
        err << "Chyba připojení." << std::endl;
        return kExitFailed;
      case VersionCheck::BadSignature:
        err << oneLineText(badSignatureText()) << std::endl;
        return kExitFailed;
      case VersionCheck::Newer:
        out << (context.selfUpdate ? "Je k dispozici nová podepsaná verze."
                                   : "Je k dispozici nová verze. Program je nainstalován z balíčku: aktualizujte "
                                     "balíček lunvera správcem balíčků.")
            << std::endl;
        return kExitDone;
      case VersionCheck::NotNewer:
        break;
    }
    out << "Není nová verze." << std::endl;
    return kExitDone;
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
