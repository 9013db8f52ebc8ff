// The update context of a copy that updates itself and of the program a package installed: where the check keeps
// its files and whether it may update itself.
#include "app/run/program_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "base/platform.h"
#include "support/scoped_env.h"

namespace {

std::string render(const UpdateContext& c) {
  return c.programDirectory + "|" + c.programFile + "|" + c.settings.host + "|" + (c.selfUpdate ? "self" : "package");
}

// Whether the program is the package's is a fact of the build, not of the folder's rights: a packaged program
// keeps its files in the cache folder even where it could write beside itself (run by root), and a copy that
// updates itself keeps them beside itself.
TEST(UpdateContext, PortableCopyUpdatesItselfPackagedProgramUsesTheCacheFolder) {
  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString();
  const std::string program = root + "/bin/", cache = root + "/cache";
  std::filesystem::create_directories(program);
  std::ofstream(root + "/lunvera.ini") << "[Update]\nHost=127.0.0.1:8080\n";
  ScopedEnv env;
  env.set("XDG_CACHE_HOME", cache);
  const SettingsFile settings(root + "/lunvera.ini");

  EXPECT_EQ(render(updateContext(program, settings, false)),
            program + "|" + program + programFileName() + "|127.0.0.1:8080|self");
  EXPECT_FALSE(std::filesystem::exists(cache + "/lunvera"));

  EXPECT_EQ(render(updateContext(program, settings, true)),
            cache + "/lunvera/|" + program + programFileName() + "|127.0.0.1:8080|package");
  struct stat st {};
  ASSERT_EQ(stat((cache + "/lunvera").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(installedFromPackage()) << "the test build is not the package's";
}

// The release key built into the program holds unless a key is written: a section [Update], a key without a
// value or a file without the key never leaves the check without a key.
TEST(UpdateSettings, OnlyAWrittenKeyReplacesTheBuiltInKey) {
  const struct {
    const char* name;
    const char* file;
    const char* key;
  } cases[] = {
      {"no section", "[LogONms]\nICO=60418273\n", "BUILTIN"},
      {"section with the host alone", "[Update]\nHost=https://u.example\n", "BUILTIN"},
      {"empty key", "[Update]\nHost=https://u.example\nPublicKey=\n", "BUILTIN"},
      {"blank key", "[Update]\nPublicKey=   \n", "BUILTIN"},
      {"written key", "[Update]\nPublicKey=OTHERKEY\n", "OTHERKEY"},
      {"written key in quotes", "[update]\npublickey=\"OTHERKEY\"\n", "OTHERKEY"},
  };
  QTemporaryDir tmp;
  const std::string path = tmp.filePath("lunvera.ini").toStdString();
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.file;
    EXPECT_EQ(readUpdateSettings(SettingsFile(path), "BUILTIN").publicKey, c.key) << c.name;
  }
  // Without a file the built-in key of the build holds.
  EXPECT_EQ(readUpdateSettings(SettingsFile(tmp.filePath("missing.ini").toStdString())).publicKey, builtInUpdateKey());
}

}  // namespace
