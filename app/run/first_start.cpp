/*
 * Finds which settings a school must still fill in, writes the Czech text naming them, and creates
 * a first settings file with a placeholder for each of those keys. setupGaps checks the settings
 * as read. missingFileGaps runs the same check on empty settings that are marked as missing.
 * setupGapsText turns either result into the text shown in the window or on the command line.
 * createSettingsFile writes newSettingsFileText into a new owner-only file and never touches an
 * existing one.
 */
#include "app/run/first_start.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/run/school_ico.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"

namespace {

// The path with the system's own separator between folders ("C:\Users\...\lunvera.ini" on Windows).
std::string withNativeSeparators(std::string path) {
  // Every character listed in kPathSeparators becomes the first one listed, which serves as the
  // system's own separator.
  for (char& c : path)
    for (const char* s = kPathSeparators; *s != '\0'; ++s)
      if (c == *s) c = kPathSeparators[0];
  return path;
}

}  // namespace

SetupGaps setupGaps(const ProgramSettings& settings) {
  SetupGaps gaps;
  gaps.path = settings.path;
  gaps.fileMissing = settings.fileMissing;
  // With no file, the values in `settings` are only defaults, so all four school-specific keys
  // count as gaps whatever they hold.
  const bool all = settings.fileMissing;
  if (all || settings.schoolIco.empty() || settings.schoolIco == kIcoPlaceholder)
    gaps.keys.push_back(cz("ICO v oddílu [LogONms]: IČO školy, osm číslic"));
  // The address is kept for checking only when its key is not itself a gap, so the text never
  // names it twice.
  if (all || settings.canteen.host == kCanteenHostPlaceholder)
    gaps.keys.push_back(cz("IP v oddílu [LogONms]: adresa serveru jídelny v síti školy"));
  else
    gaps.canteenHost = settings.canteen.host;
  if (all || settings.canteenPasswordMissing)
    gaps.keys.push_back(cz("Password v oddílu [LogONms]: heslo k databázi jídelny"));
  if (all || settings.webPasswordMissing) gaps.keys.push_back(cz("Password v oddílu [Web]: heslo k webové databázi"));
  // Only an address in force is left to check; when every key is filled in there is nothing to say.
  if (gaps.keys.empty()) gaps.canteenHost.clear();
  return gaps;
}

// An otherwise default ProgramSettings with fileMissing set makes setupGaps list all four keys.
SetupGaps missingFileGaps(const std::string& path) {
  ProgramSettings none;
  none.path = path;
  none.fileMissing = true;
  return setupGaps(none);
}

std::string setupGapsText(const SetupGaps& gaps) {
  // A missing file and a file with missing or placeholder keys get different wording around the
  // same path line.
  std::string text = gaps.fileMissing ? cz("Program ještě není nastaven: soubor nastavení neexistuje.\n")
                                      : cz("Program ještě není nastaven. Soubor nastavení\n");
  text += withNativeSeparators(pathText(gaps.path)) + "\n";
  text += gaps.fileMissing ? cz("Vytvořte ho a vyplňte v něm tyto klíče:\n")
                           : cz("neobsahuje tyto klíče, nebo v nich je ještě DOPLNTE-…:\n");
  for (const std::string& key : gaps.keys) text += "  " + key + "\n";
  if (!gaps.canteenHost.empty())
    text += cz("Zkontrolujte i klíč IP v oddílu [LogONms]: adresa serveru jídelny je teď „") + gaps.canteenHost +
            cz("“.\n");
  text += cz("Ostatní klíče mají výchozí hodnoty stejné pro všechny školy; všechny popisuje příručka pro správce.");
  return text;
}

std::string newSettingsFileText() {
  return cz(
      "; Soubor nastavení programu lunvera. Nahraďte každé DOPLNTE-… skutečnou hodnotou:\r\n"
      "; IČO školy, adresou serveru jídelny a hesly. Ostatní klíče mají výchozí hodnoty stejné\r\n"
      "; pro všechny školy (všechny popisuje příručka pro správce).\r\n"
      "; Soubor ukládejte v kódování Windows-1250 (ANSI).\r\n"
      "[LogONms]\r\n"
      "ICO=DOPLNTE-ICO\r\n"
      "IP=DOPLNTE-ADRESU\r\n"
      "Password=DOPLNTE-HESLO\r\n"
      "\r\n"
      "[Web]\r\n"
      "Password=DOPLNTE-HESLO\r\n");
}

void createSettingsFile(const std::string& path) {
  if (isExistingFile(path)) return;
  // A separator at index 0 means a file at the root, such as "/x.ini", which has no folder to
  // make.
  const size_t folderEnd = path.find_last_of(kPathSeparators);
  // A folder that is there already (the program's own) keeps its rights.
  std::error_code ignored;
  // If the check itself fails, the failure lands in `ignored` and counts as "not a folder", so
  // makeOwnerOnlyFolder is still tried.
  if (folderEnd != std::string::npos && folderEnd > 0 &&
      !std::filesystem::is_directory(nativePath(path.substr(0, folderEnd)), ignored))
    makeOwnerOnlyFolder(path.substr(0, folderEnd));
  std::FILE* file = createOwnerOnlyFile(path);
  const std::string text = newSettingsFileText();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // errno is saved straight after fwrite, because fclose may change it; if the write succeeded,
  // the failure came from fclose and its own errno is reported.
  const int error = errno;
  if (std::fclose(file) != 0 || !written) throw AppError::fileCreate(path, written ? errno : error);
}
