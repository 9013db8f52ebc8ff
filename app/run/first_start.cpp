#include "app/run/first_start.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"

namespace {

// The path with the system's own separator between folders ("C:\Users\...\lunvera.ini" on Windows).
std::string withNativeSeparators(std::string path) {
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
  if (settings.fileMissing || settings.canteenPasswordMissing)
    gaps.keys.push_back(cz("Password v oddílu [LogONms]: heslo k databázi stravného"));
  if (settings.fileMissing || settings.webPasswordMissing)
    gaps.keys.push_back(cz("Password v oddílu [Web]: heslo k webové databázi"));
  return gaps;
}

SetupGaps missingFileGaps(const std::string& path) {
  ProgramSettings none;
  none.path = path;
  none.fileMissing = true;
  return setupGaps(none);
}

std::string setupGapsText(const SetupGaps& gaps) {
  std::string text = gaps.fileMissing ? cz("Program ještě není nastaven: soubor nastavení neexistuje.\n")
                                      : cz("Program ještě není nastaven. Soubor nastavení\n");
  text += withNativeSeparators(pathText(gaps.path)) + "\n";
  text += gaps.fileMissing ? cz("Vytvořte ho a vyplňte v něm tyto klíče:\n")
                           : cz("neobsahuje tyto klíče, nebo v nich je ještě ") + kPasswordPlaceholder + ":\n";
  for (const std::string& key : gaps.keys) text += "  " + key + "\n";
  text += cz("Ostatní klíče mají výchozí hodnoty; všechny popisuje příručka pro správce.");
  return text;
}

std::string newSettingsFileText() {
  return cz(
      "; Soubor nastavení programu lunvera. Nahraďte DOPLNTE-HESLO skutečnými hesly;\r\n"
      "; ostatní klíče mají výchozí hodnoty (všechny popisuje příručka pro správce).\r\n"
      "; Soubor ukládejte v kódování Windows-1250 (ANSI).\r\n"
      "[LogONms]\r\n"
      "Password=DOPLNTE-HESLO\r\n"
      "\r\n"
      "[Web]\r\n"
      "Password=DOPLNTE-HESLO\r\n");
}

void createSettingsFile(const std::string& path) {
  if (isExistingFile(path)) return;
  const size_t folderEnd = path.find_last_of(kPathSeparators);
  // A folder that is there already (the program's own) keeps its rights.
  std::error_code ignored;
  if (folderEnd != std::string::npos && folderEnd > 0 &&
      !std::filesystem::is_directory(nativePath(path.substr(0, folderEnd)), ignored))
    makeOwnerOnlyFolder(path.substr(0, folderEnd));
  std::FILE* file = createOwnerOnlyFile(path);
  const std::string text = newSettingsFileText();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) throw AppError::fileCreate(path, written ? errno : error);
}
