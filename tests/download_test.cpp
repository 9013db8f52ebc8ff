// Downloads against a real HTTP server on 127.0.0.1: what is stored, what the server sees, and that every kind of
// failed transfer leaves the target as it was.
#include "update/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/error.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/silent_server.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder made by mkdtemp and one HttpServer. TearDown removes the folder
// with everything in it, so a file left by one test never shows up in another test's listing.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable array. A
    // null result means no folder exists, and the test stops at once.
    char pattern[] = "/tmp/lunvera-download-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // server.host() is used alone as the authority, so it must already be what reaches the test
  // server; the proxy test relies on the same text.
  std::string address(const std::string& file) const { return "http://" + server.host() + "/soubory/" + file; }
  // Every test downloads to this one name, which is why a clean result lists exactly
  // "revivazoz.ver " with its trailing blank.
  std::string target() const { return (dir / "revivazoz.ver").string(); }
  std::string read(const fs::path& path) const { return readFile(path); }
  // The names in the folder, sorted and joined by blanks: shows leftovers of failed transfers.
  std::string listing() const { return ::listing(dir); }

  HttpServer server;
  fs::path dir;
};

TEST_F(DownloadTest, StoresTheBodyAsSentAndAsksWithoutCache) {
  std::string body;
  // i % 256 over 5000 steps gives every byte value from 0 to 255 about 19 times, so text-mode or
  // C-string handling anywhere in the transfer would change the stored file.
  for (int i = 0; i < 5000; ++i) body += static_cast<char>(i % 256);  // several 1024-byte reads, CR, LF, NUL
  server.put("/soubory/revivazoz.ver", {200, body});

  EXPECT_TRUE(downloadFile(address("revivazoz.ver"), target()));
  EXPECT_EQ(read(target()), body);
  EXPECT_EQ(listing(), "revivazoz.ver ");

  // Exactly one request reaches the server: a successful transfer is not repeated.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method + " " + requests[0].target, "GET /soubory/revivazoz.ver");
  EXPECT_EQ(requests[0].header("User-Agent"), "Korvel");
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
  EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
}

TEST_F(DownloadTest, EmptyBodyGivesEmptyFile) {
  server.put("/soubory/revivazoz.ver", {200, ""});
  EXPECT_TRUE(downloadFile(address("revivazoz.ver"), target()));
  EXPECT_TRUE(fs::exists(target()));
  EXPECT_EQ(read(target()), "");
}

// Each case rewrites the target as "old" first. The checks then show that a failed transfer
// neither touches the target nor leaves a second file beside it. The 204 case shows that a success
// status without a body still counts as a failure.
TEST_F(DownloadTest, FailedTransfersLeaveTheTargetAsItWas) {
  struct Case {
    const char* name;
    HttpReply reply;
  };
  const std::string body(3000, 'x');
  const Case cases[] = {
      {"not found", {404, "<html>missing</html>"}}, {"server error", {500, "oops"}},         {"no content", {204, ""}},
      {"cut mid-body", {200, body, 1500}},          {"cut before the body", {200, body, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(target(), std::ios::binary) << "old"; }
    server.put("/soubory/revivazoz.ver", c.reply);
    EXPECT_FALSE(downloadFile(address("revivazoz.ver"), target()));
    EXPECT_EQ(read(target()), "old");
    EXPECT_EQ(listing(), "revivazoz.ver ");
  }
}

TEST_F(DownloadTest, FollowsRedirectsOverHttpOnly) {
  // The relative Location is followed on the same server. The second reply points at a file:
  // address, and the target was removed just before, so the empty listing shows that the refused
  // redirect created nothing.
  server.put("/soubory/revivazoz.ver", {302, "", -1, "Location: /soubory/moved.ver"});
  server.put("/soubory/moved.ver", {200, "moved"});
  EXPECT_TRUE(downloadFile(address("revivazoz.ver"), target()));
  EXPECT_EQ(read(target()), "moved");

  fs::remove(target());
  server.put("/soubory/revivazoz.ver", {302, "", -1, "Location: file:///etc/hostname"});
  EXPECT_FALSE(downloadFile(address("revivazoz.ver"), target()));
  EXPECT_EQ(listing(), "");
}

// The server is destroyed when the block ends, so its port is known but no HttpServer answers on
// it any more.
TEST_F(DownloadTest, NoServerGivesFalse) {
  int port;
  {
    HttpServer gone;
    port = gone.port();
  }
  EXPECT_FALSE(downloadFile("http://127.0.0.1:" + std::to_string(port) + "/soubory/revivazoz.ver", target()));
  EXPECT_EQ(listing(), "");
}

// A folder that does not exist makes the target impossible to create. downloadFile then throws the
// AppError with the file message instead of returning false, and FAIL catches the case where it
// returns.
TEST_F(DownloadTest, UnwritableTargetRaisesTheFileError) {
  server.put("/soubory/revivazoz.ver", {200, "data"});
  const std::string missing = (dir / "missing" / "revivazoz.ver").string();
  try {
    downloadFile(address("revivazoz.ver"), missing);
    FAIL() << "no error raised";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message(), "Cannot create file \"" + missing + "\". No such file or directory");
  }
  // A target that cannot be created is not tried when the address cannot be opened.
  server.remove("/soubory/revivazoz.ver");
  EXPECT_FALSE(downloadFile(address("revivazoz.ver"), missing));
}

TEST_F(DownloadTest, GoesThroughTheSystemProxy) {
  server.put("/soubory/revivazoz.ver", {200, "via proxy"});
  // The old value is copied into saved before setenv, because setenv may invalidate the pointer
  // that getenv returned.
  const char* oldProxy = std::getenv("http_proxy");
  const std::string saved = oldProxy ? oldProxy : "";
  setenv("http_proxy", ("http://" + server.host()).c_str(), 1);
  // A .invalid name never resolves, so success can only come through the proxy. The variable is
  // restored before any ASSERT can end the test early.
  const bool ok = downloadFile("http://aktualizace.invalid/soubory/revivazoz.ver", target());
  if (oldProxy)
    setenv("http_proxy", saved.c_str(), 1);
  else
    unsetenv("http_proxy");

  EXPECT_TRUE(ok);
  EXPECT_EQ(read(target()), "via proxy");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The proxy receives the absolute address as the request target, not just the path.
  EXPECT_EQ(requests[0].target, "http://aktualizace.invalid/soubory/revivazoz.ver");
}

// The bounds: a server that never answers is given up at the low-speed bound, a body past the size limit is
// refused whether announced or streamed without end, a body of exactly the limit is stored.
TEST_F(DownloadTest, LimitsBoundSilentSlowAndEndlessServers) {
  DownloadLimits limits;
  limits.lowSpeedSeconds = 2;
  limits.maxBytes = 100000;
  {
    SilentServer silent;
    { std::ofstream(target(), std::ios::binary) << "old"; }
    const auto start = std::chrono::steady_clock::now();
    // The silent server never answers. The elapsed time must lie between 1.5 s, a little under the
    // 2-second low-speed bound, and 10 s, well above it.
    EXPECT_FALSE(downloadFile(
        "http://" + silent.host() + ":" + std::to_string(silent.port()) + "/soubory/revivazoz.ver", target(), limits));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_EQ(read(target()), "old");
    EXPECT_EQ(listing(), "revivazoz.ver ");
  }

  // endless is set on a 16 KiB body, which the 100000-byte limit must stop. 100001 announced bytes
  // are one past the limit, while exactly 100000 are stored, so the limit is inclusive.
  HttpReply endless{200, std::string(16 * 1024, 'x')};
  endless.endless = true;
  struct Case {
    const char* name;
    HttpReply reply;
    bool stored;
  };
  const Case cases[] = {
      {"endless", endless, false},
      {"announced over the limit", {200, std::string(100001, 'x')}, false},
      {"exactly the limit", {200, std::string(100000, 'y')}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(target(), std::ios::binary) << "old"; }
    server.put("/soubory/revivazoz.ver", c.reply);
    EXPECT_EQ(downloadFile(address("revivazoz.ver"), target(), limits), c.stored);
    EXPECT_EQ(read(target()), c.stored ? c.reply.body : "old");
    EXPECT_EQ(listing(), "revivazoz.ver ");
  }
}

}  // namespace
