// Where the program keeps its state: the import's record is keyed by the school and the web database, never by how
// the server is spelt.
#include "app/run/state_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "db/web_connection.h"
#include "support/scoped_env.h"
#include "support/scoped_work_dir.h"

namespace {

// The stem must follow the school and the database only; the host's spelling and the port leave it
// unchanged.
TEST(StateFolder, ImportRecordIsKeyedBySchoolAndDatabaseNotByTheWayToTheServer) {
  ScopedWorkDir dir;
  ScopedEnv env;
  // Pointing XDG_STATE_HOME at a temporary folder puts the stem under that folder's lunvera
  // subfolder.
  env.set("XDG_STATE_HOME", dir.path());
  WebSettings web;
  web.host = "127.0.0.1";
  web.port = 3306;
  web.database = "stravne";
  const std::string stem = importRecordStem("60418273", web);
  // rfind at position 0 checks that the stem starts with this prefix.
  EXPECT_EQ(stem.rfind(dir.path() + "/lunvera/60418273-import-", 0), 0u) << stem;

  // same tells whether the stem must equal the base stem: yes when only the host's name or the
  // port differs, no for another database or school.
  const struct {
    const char* name;
    std::string host;
    int port;
    std::string database;
    std::string ico;
    bool same;
  } cases[] = {
      {"another name of the host", "localhost", 3306, "stravne", "60418273", true},
      {"the name in capitals", "LOCALHOST", 3306, "stravne", "60418273", true},
      {"another port (a relay)", "127.0.0.1", 13306, "stravne", "60418273", true},
      {"another database", "127.0.0.1", 3306, "stravne2", "60418273", false},
      {"another school", "127.0.0.1", 3306, "stravne", "12345678", false},
  };
  for (const auto& k : cases) {
    // Copying web keeps every field the case does not set.
    WebSettings other = web;
    other.host = k.host;
    other.port = k.port;
    other.database = k.database;
    EXPECT_EQ(importRecordStem(k.ico, other) == stem, k.same) << k.name;
  }
}

}  // namespace
