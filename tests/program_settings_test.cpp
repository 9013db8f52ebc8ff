// The update context of a portable copy (writable program folder) and of an installed package (a folder the
// user cannot write): where the check keeps its files and whether it may update itself.
#include "app/run/program_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "base/platform.h"
#include "support/as_ordinary_user.h"
#include "support/scoped_env.h"

namespace {

std::string render(const UpdateContext& c) {
  return c.programDirectory + "|" + c.programFile + "|" + c.settings.host + "|" + (c.selfUpdate ? "self" : "package");
}

TEST(UpdateContext, PortableCopyUpdatesItselfInstalledPackageUsesTheCacheFolder) {
  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString();
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  const std::string program = root + "/bin/", cache = root + "/cache";
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(cache);
  ASSERT_EQ(chmod(cache.c_str(), 0777), 0);
  std::ofstream(root + "/lunvera.ini") << "[Update]\nHost=127.0.0.1:8080\n";
  ScopedEnv env;
  env.set("XDG_CACHE_HOME", cache);
  const SettingsFile settings(root + "/lunvera.ini");

  EXPECT_EQ(render(updateContext(program, settings)),
            program + "|" + program + programFileName() + "|127.0.0.1:8080|self");
  EXPECT_FALSE(std::filesystem::exists(cache + "/lunvera"));

  ASSERT_EQ(chmod(program.c_str(), 0555), 0);
  std::string installed;
  {
    AsOrdinaryUser user;
    installed = render(updateContext(program, settings));
  }
  EXPECT_EQ(installed, cache + "/lunvera/|" + program + programFileName() + "|127.0.0.1:8080|package");
  struct stat st {};
  ASSERT_EQ(stat((cache + "/lunvera").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
