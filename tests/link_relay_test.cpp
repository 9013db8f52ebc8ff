// The link simulator in front of the real servers: every request pays the round trip, the bandwidth limit
// holds, the bytes arrive unchanged; and over such a link a script costs a few round trips, not one per
// statement.
#include "link_relay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/error.h"
#include "db/canteen_connection.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/web_connection.h"
#include "support/tds_server.h"
#include "support/web_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

WebSettings through(const LinkRelay& relay, WebSettings settings) {
  settings.port = relay.port();
  return settings;
}

TEST(LinkRelayTest, EveryRequestPaysTheRoundTripBothWays) {
  WebDb db;
  LinkRelay relay({"127.0.0.1", static_cast<int>(db.port()), 0, 100, 0});
  WebConnection web(through(relay, db.settings()));
  web.open();
  const auto start = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(web.execute("SELECT 7").cells, std::vector<std::string>{"7"});
  EXPECT_GE(secondsSince(start), 0.3);

  TdsServer tds;
  LinkRelay canteenRelay({"127.0.0.1", tds.port(), 0, 100, 0});
  CanteenSettings settings = tds.settings();
  settings.port = canteenRelay.port();
  CanteenConnection canteen(settings);
  canteen.open();
  const auto canteenStart = Clock::now();
  EXPECT_EQ(canteen.execute("select 7 as x").cells, std::vector<std::string>{"7"});
  EXPECT_GE(secondsSince(canteenStart), 0.1);
}

TEST(LinkRelayTest, BandwidthLimitHoldsAndBytesArriveUnchanged) {
  WebDb db;
  LinkRelay relay({"127.0.0.1", static_cast<int>(db.port()), 0, 0, 2e6});
  WebSettings settings = through(relay, db.settings());
  settings.compress = false;  // the megabyte must cross the link as it is
  WebConnection web(settings);
  web.open();
  const auto start = Clock::now();
  const ResultSet result = web.execute("SELECT REPEAT('0123456789', 100000)");
  EXPECT_GE(secondsSince(start), 0.5);
  ASSERT_EQ(result.cells.size(), 1u);
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "0123456789";
  EXPECT_TRUE(result.cells[0] == expected);
}

// Over a 100 ms link, one request per statement would take 10 s for these 100 statements.
TEST(LinkRelayTest, ScriptCostsAFewRoundTripsNotOnePerStatement) {
  WebDb db;
  LinkRelay relay({"127.0.0.1", static_cast<int>(db.port()), 0, 100, 0});
  WebConnection web(through(relay, db.settings()));
  web.open();
  ScriptRunner script(web);
  script.add("START TRANSACTION;");
  for (int i = 1; i <= 100; ++i) script.add("INSERT INTO zaci SET ICO='1', ID=" + std::to_string(i) + ";");
  script.add("commit;");
  const auto start = Clock::now();
  script.execute();
  // Well under the 10 s that one round trip per statement costs, with room for a loaded machine.
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_EQ(db.query("SELECT COUNT(*) FROM zaci"), "100\n");
}

// A client that goes away ends its server connection too; a relay to a closed port drops the client.
TEST(LinkRelayTest, ClosingEitherSideClosesTheOther) {
  WebDb db;
  LinkRelay relay({"127.0.0.1", static_cast<int>(db.port()), 0, 20, 0});
  unsigned long threadId = 0;
  {
    WebConnection web(through(relay, db.settings()));
    web.open();
    threadId = web.threadId();
  }
  const std::string gone = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" + std::to_string(threadId);
  for (int i = 0; i < 100 && db.query(gone) != "0\n"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(db.query(gone), "0\n");

  LinkRelay nowhere({"127.0.0.1", 1, 0, 20, 0});
  WebSettings settings = db.settings();
  settings.port = nowhere.port();
  WebConnection web(settings);
  EXPECT_THROW(web.open(), AppError);
}

}  // namespace
