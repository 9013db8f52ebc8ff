// The demo's sample school, end to end: the servers the first README command starts, the settings file it writes,
// and the operations run against them in the order an operator would press the buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/run/program_settings.h"
#include "db/components.h"
#include "import/change_import.h"
#include "shell/run_context.h"
#include "support/recording_shell.h"
#include "support/scoped_work_dir.h"
#include "update/update_settings.h"
#include "update/version_check.h"
#include "upload/upload_run.h"

namespace {

int runDemoServers(const std::string& action, const std::string& dir) {
  const std::string cmd = "LUNVERA_BUILD='" LUNVERA_BINARY_DIR "' '" LUNVERA_SOURCE_DIR "/scripts/demo-servers.sh' " +
                          action + " '" + dir + "' >'" + dir + "-" + action + ".out' 2>&1";
  return std::system(cmd.c_str());
}

struct DemoServers {
  explicit DemoServers(std::string d) : dir(std::move(d)) { started = runDemoServers("start", dir) == 0; }
  ~DemoServers() { runDemoServers("stop", dir); }
  std::string dir;
  bool started = false;
};

std::string scalar(Connection& connection, const std::string& sql) {
  const ResultSet rs = connection.execute(sql);
  return rs.cells.empty() ? "" : rs.cells[0];
}

}  // namespace

TEST(Demo, ImportUploadAndVersionCheckOnTheSampleSchool) {
  ScopedWorkDir work;
  DemoServers demo(work.file("demo"));
  ASSERT_TRUE(demo.started) << "see " << demo.dir << "-start.out";

  const SettingsFile ini(demo.dir + "/bin/lunvera.ini");
  Components c(readWebSettings(ini), readCanteenSettings(ini));
  RecordingShell shell;

  // The sample school has unread changes, so the upload refuses until they are imported.
  uploadRun(shell, c);
  changeImport(shell, c, {.ico = "60418273"});
  EXPECT_EQ(scalar(c.ZConnection1, "select count(*) from zmeny where precteno is null and ICO='60418273'"), "0");
  EXPECT_NE(scalar(c.ZConnection22, "select count(*) from dba.kqzmeny"), "0");

  uploadRun(shell, c);
  EXPECT_EQ(shell.boxText(),
            "box error: Na serveru jsou změny, proveďte příjem dat. Nejdřív stiskněte „načíst změny z internetu“ (na "
            "příkazové řádce lunvera import), potom data odešlete znovu.\n"
            "box confirmation: Změny zapsány. Zobrazit protokol?\n"
            "box information: Přeneseno na server.\n");
  EXPECT_EQ(shell.status, "hotovo");
  EXPECT_NE(scalar(c.ZConnection1, "select count(*) from zaci where ICO='60418273'"), "0");
  EXPECT_NE(scalar(c.ZConnection1, "select count(*) from uhrady where ICO='60418273'"), "0");
  EXPECT_EQ(scalar(c.ZConnection22, "select count(*) from dba.kqzaci where PRECTENO = null"), "0");
  EXPECT_EQ(scalar(c.ZConnection1, "select ZAPSANO is null from skola where ICO='60418273'"), "0");

  // The demo's update server offers a newer, signed setup program.
  UpdateContext update{demo.dir + "/bin/", demo.dir + "/bin/lunvera", readUpdateSettings(ini)};
  RecordingShell versionShell;
  versionShell.onStartProgram = [](const std::string&, bool, bool) { return true; };
  versionCheckButton(versionShell, update);
  EXPECT_EQ(versionShell.boxText(),
            "dotaz information: Nyní bude aktualizován program.\rBude proveden restart programu!\n");
  EXPECT_TRUE(versionShell.terminated);

  c.ZConnection1.close();
  c.ZConnection22.close();
}
