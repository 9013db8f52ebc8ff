// The run lock on the web server: its name, and two sessions of one school under two names of the same server.
#include "db/web_run_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1250.h"
#include "base/error.h"
#include "db/web_connection.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/requests.h"
#include "support/web_server.h"

namespace {

TEST(WebRunLock, NameHoldsTheDatabaseAndTheIcoWithinTheServersLimit) {
  const std::string fits(64 - 17, 'd');  // "lunvera." + 47 + "." + 8 = 64
  EXPECT_EQ(webRunLockName("stravne", "60418273"), "lunvera.stravne.60418273");
  EXPECT_EQ(webRunLockName(fits, "60418273"), "lunvera." + fits + ".60418273");
  // One character more: the database and the ICO go into a hash of 16 hexadecimal digits.
  const std::string hashed = webRunLockName(fits + "d", "60418273");
  EXPECT_EQ(hashed.size(), 8u + 16u);
  EXPECT_EQ(hashed.rfind("lunvera.", 0), 0u);
  EXPECT_EQ(hashed.find_first_not_of("0123456789abcdef", 8), std::string::npos) << hashed;
  EXPECT_NE(hashed, webRunLockName(fits + "e", "60418273")) << "another database, another lock";
  EXPECT_NE(hashed, webRunLockName(fits + "d", "12345678")) << "another school, another lock";
}

// Another host name of the same server is the same lock: the second session is refused at once with the run-lock
// message, and takes the lock once the first has let it go or has ended.
TEST(WebRunLock, SecondSessionOfTheSchoolIsRefusedUnderAnotherNameOfTheServer) {
  WebDb web;
  WebConnection first(web.settings());
  WebSettings otherName = web.settings();
  otherName.host = "127.1";
  WebConnection second(otherName);
  const std::string refused = "Přenos školy 60418273 do webové databáze „" + web.database() +
                              "“ na 127.1:" + std::to_string(web.port()) +
                              " už běží jinde. Počkejte, až skončí, a spusťte ho znovu.";
  const std::string name = "lunvera." + web.database() + ".60418273";
  {
    const WebRunLock held(first, "60418273");
    EXPECT_EQ(utf8FromCp1250(errorOf([&] { WebRunLock again(second, "60418273"); })), refused);
    const WebRunLock otherSchool(second, "12345678");
  }
  EXPECT_EQ(joinLines(statementsOfRequests(web.statementsOf(first.threadId()), Dialect::Web)),
            "SET CHARACTER SET cp1250\n"
            "SELECT GET_LOCK('" +
                name +
                "',0)\n"
                "SELECT RELEASE_LOCK('" +
                name + "')\n");
  { const WebRunLock now(second, "60418273"); }

  // A session that ends takes its lock with it; the lock then sends nothing on the closed connection.
  auto held = std::make_unique<WebRunLock>(first, "60418273");
  EXPECT_NE(errorOf([&] { WebRunLock again(second, "60418273"); }), "");
  first.close();
  // The server ends the session right after the client has left.
  for (int i = 0; i < 100 && web.query("SELECT IS_USED_LOCK('" + name + "') IS NULL") != "1\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  { const WebRunLock now(second, "60418273"); }
  held.reset();
  EXPECT_FALSE(first.connected());
}

}  // namespace
