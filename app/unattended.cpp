#include "app/unattended.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "app/console_shell.h"
#include "app/error_box.h"
#include "app/error_hint.h"
#include "app/journal.h"
#include "app/preview_files.h"
#include "app/program_settings.h"
#include "app/run_lock.h"
#include "app/settings_location.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "db/trace_file.h"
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

// The error box's text with the Czech hint of what to check, as the window shows them, for standard error in UTF-8.
std::string errorLines(const std::string& message, const std::string& hint) {
  return utf8FromCp1250(errorBoxText(message, hint));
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
  const std::string ico = program.schoolIco;

  ConsoleShell console(err, ico, ::isatty(STDERR_FILENO) == 1, line.dryRun ? "náhled: " : "");
  std::string operation = operationName(line.command);
  if (line.dryRun) operation += " --dry-run";
  JournaledShell shell(console, journalPath(), ico, operation, {web.password, canteen.password});

  std::string error;
  std::string hint;
  std::unique_ptr<PreviewFiles> preview;
  std::string previousDir;
  try {
    requireSettings(program, true, true);
    RunLock lock(ico, web);
    Components c(web, canteen);
    if (line.dryRun) {
      const std::string outDir = fullPath(line.outDir);
      preview = std::make_unique<PreviewFiles>(outDir);
      c.ZConnection1.setDryRun(preview.get());
      c.ZConnection22.setDryRun(preview.get());
      previousDir = std::filesystem::current_path().string();
      // The protocol and the trace files of the preview stay beside its statements.
      if (::chdir(outDir.c_str()) != 0) throw AppError::fileOpen(outDir, errno);
    }
    std::string current;
    console.onStage = [&](const std::string& stage) {
      if (preview) preview->beginStage(current, stage);
    };
    try {
      // The real sync's upload reads the school's row as its import left it (changes read): a preview's import
      // marks a session copy of that row instead of the real one, so the upload's preview runs as the real one.
      if (line.dryRun && line.command == Command::Sync)
        withConnectionOrigin(c.ZConnection1, [&] { c.ZConnection1.standInForDryRun("skola", "ICO=" + webText(ico)); });
      if (line.command != Command::Upload) {
        current = "import";
        changeImport(shell, c);
      }
      if (line.command != Command::Import) {
        current = "upload";
        uploadRun(shell, c);
      }
    } catch (...) {
      closeQuietly(c.ZConnection1);
      closeQuietly(c.ZConnection22);
      throw;
    }
    closeQuietly(c.ZConnection1);
    closeQuietly(c.ZConnection22);
  } catch (const AppError& e) {
    error = e.message();
    hint = errorHint(e, settingsPath);
  } catch (const std::exception& e) {
    error = e.what();
  }
  console.endStages();
  if (preview) preview->close();
  if (!previousDir.empty() && ::chdir(previousDir.c_str()) != 0) {
    // The run is over; only the messages below remain to be written.
  }

  std::string journalError;
  const std::string result = shell.finish(error, &journalError);
  if (!journalError.empty()) err << "deník: " << journalError << std::endl;
  // Standard error ends up in the system's log under a scheduler: no password goes there either.
  if (!error.empty()) err << errorLines(withoutSecrets(error, {web.password, canteen.password}), hint) << std::endl;
  if (result == "hotovo" && preview) {
    err << "náhled: příkazy jsou ve složce " << fullPath(line.outDir) << ", v databázích se nic nezměnilo" << std::endl;
  }
  if (result == "hotovo") return kExitDone;
  return result == "odmítnuto" ? kExitRefused : kExitFailed;
}

int checkUpdate(const CommandLine& line, const std::string& settingsPath, std::ostream& out, std::ostream& err) {
  const UpdateContext context = currentUpdateContext(SettingsFile(settingsPath));
  try {
    if (line.install) {
      ConsoleShell console(err, readSchoolIco(SettingsFile(settingsPath)), false);
      versionCheckButton(console, context);
      return console.dotazStop ? kExitFailed : kExitDone;
    }
    // The setup program is fetched and its signature checked, so "newer" means a release that would install;
    // then it is removed again: nothing is installed.
    const char result = versionCheck("revivazoz", "lunvera.exe", true, context);
    deleteFile(context.programDirectory + "revivazoz.exe");
    if (result == 'E') {
      err << "Chyba připojení." << std::endl;
      return kExitFailed;
    }
    out << (result == 'A' ? "Je k dispozici nová podepsaná verze." : "Není nová verze.") << std::endl;
    return kExitDone;
  } catch (const AppError& e) {
    err << errorLines(e.message(), errorHint(e, settingsPath)) << std::endl;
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
  } catch (const AppError& e) {
    err << errorLines(e.message(), errorHint(e, line.settingsPath)) << std::endl;
    return kExitFailed;
  }
  if (line.command == Command::CheckUpdate) return checkUpdate(line, settingsPath, out, err);
  return transfer(line, settingsPath, err);
}
