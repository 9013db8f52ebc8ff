// Where the settings file is looked for, which one wins, and the error that names every place looked at.
#include "app/run/settings_location.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/cp1250.h"
#include "base/error.h"
#include "support/error_of.h"
#include "support/scoped_env.h"

namespace {

// Each place is followed by a newline, the last one too, so the expected texts end in "\n" and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& places) {
  std::string text;
  for (const std::string& place : places) text += place + "\n";
  return text;
}

// Without an explicit file, the list is the program's folder (the second argument, whose trailing
// slash is not doubled), then the user's configuration folder, then the system folder under /etc.
// The user's folder comes from XDG_CONFIG_HOME when that holds an absolute path, otherwise from
// HOME plus .config, otherwise from the account's home. An explicit file replaces the whole list.
TEST(SettingsLocation, PlacesInOrder) {
  // The account's home as the password database gives it for the effective user, which the "no
  // HOME" case expects in place of HOME.
  const std::string accountHome = getpwuid(geteuid())->pw_dir;
  struct Case {
    const char* name;
    std::optional<std::string> xdgConfigHome, home;
    std::string explicitPath;
    std::string expected;
  } cases[] = {
      {"configuration folder set", "/home/jidelna/conf", "/home/jidelna", "",
       "/opt/lunvera/lunvera.ini\n/home/jidelna/conf/lunvera/lunvera.ini\n/etc/lunvera/lunvera.ini\n"},
      {"configuration folder with a trailing slash", "/srv/conf/", "/home/jidelna", "",
       "/opt/lunvera/lunvera.ini\n/srv/conf/lunvera/lunvera.ini\n/etc/lunvera/lunvera.ini\n"},
      {"configuration folder unset", std::nullopt, "/home/jidelna", "",
       "/opt/lunvera/lunvera.ini\n/home/jidelna/.config/lunvera/lunvera.ini\n/etc/lunvera/lunvera.ini\n"},
      {"configuration folder empty", "", "/home/jidelna", "",
       "/opt/lunvera/lunvera.ini\n/home/jidelna/.config/lunvera/lunvera.ini\n/etc/lunvera/lunvera.ini\n"},
      {"relative configuration folder is ignored", "conf", "/home/jidelna", "",
       "/opt/lunvera/lunvera.ini\n/home/jidelna/.config/lunvera/lunvera.ini\n/etc/lunvera/lunvera.ini\n"},
      {"no HOME: the account's home", std::nullopt, std::nullopt, "",
       "/opt/lunvera/lunvera.ini\n" + (std::filesystem::path(accountHome) / ".config/lunvera/lunvera.ini").string() +
           "\n/etc/lunvera/lunvera.ini\n"},
      {"a file given is the only place", "/home/jidelna/conf", "/home/jidelna", "skoly/zs-brelo.ini",
       "skoly/zs-brelo.ini\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    // std::nullopt leaves the variable unset, which is how the "unset" and "no HOME" cases differ
    // from the case with an empty value.
    env.set("XDG_CONFIG_HOME", c.xdgConfigHome);
    env.set("HOME", c.home);
    EXPECT_EQ(joined(settingsFilePlaces(c.explicitPath, "/opt/lunvera/")), c.expected);
  }
}

// The first place in list order that holds a regular file wins; a directory bearing the file's
// name does not count.
TEST(SettingsLocation, FirstExistingFileWins) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::vector<std::string> places = {root + "/bin/lunvera.ini", root + "/config/lunvera/lunvera.ini",
                                           root + "/etc/lunvera/lunvera.ini"};
  for (const char* folder : {"/bin", "/config/lunvera", "/etc/lunvera"})
    std::filesystem::create_directories(root + folder);
  struct Case {
    const char* name;
    std::vector<int> present;  // indexes of places holding a file
    int directoryAt;           // a folder named like the file, or -1
    int expected;
  } cases[] = {
      {"all three: beside the program", {0, 1, 2}, -1, 0},
      {"user's and system's: the user's", {1, 2}, -1, 1},
      {"only the system's", {2}, -1, 2},
      {"a folder of that name is passed over", {2}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files and any directory left by the previous case are removed first, so each case sees only
    // its own.
    for (const std::string& place : places) std::filesystem::remove_all(place);
    for (int i : c.present) std::ofstream(places[i]) << "[LogONms]\n";
    if (c.directoryAt >= 0) std::filesystem::create_directory(places[c.directoryAt]);
    EXPECT_EQ(findSettingsFile(places), places[c.expected]);
  }
}

// With several places, the error lists every one in order and says the first file found applies;
// with a single given file, the error names only that file and says it does not exist.
TEST(SettingsLocation, MissingFileNamesEveryPlaceLookedAt) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::vector<std::string> places = {root + "/bin/lunvera.ini", root + "/config/lunvera/lunvera.ini",
                                           "/nonexistent/lunvera/lunvera.ini"};
  // The error from the call is compared as whole text, so the line breaks between places matter as
  // well.
  EXPECT_EQ(toQString(errorOf([&] { findSettingsFile(places); })).toStdString(),
            "Soubor nastavení nebyl nalezen na žádném z těchto míst:\n" + places[0] + "\n" + places[1] + "\n" +
                places[2] + "\nVytvořte jej na jednom z nich; platí první nalezený.");
  // A file given on the command line is the only place: no other file stands in for it.
  EXPECT_EQ(toQString(errorOf([&] { findSettingsFile({root + "/skola.ini"}); })).toStdString(),
            "Soubor nastavení\n" + root + "/skola.ini\nneexistuje.");
}

}  // namespace
