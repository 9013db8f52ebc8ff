// What passes as a server's host name, IPv4 or IPv6 address and port, case by case.
#include "base/host_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every row is checked against all four predicates, and isServerAddress must accept exactly what
// at least one of the other three accepts. A row with all three flags false must therefore be
// refused as a server address too.
TEST(HostName, EachTextAsNameAndAddress) {
  const std::string label63(63, 'a');
  // Three 63-byte labels, three dots and 61 'b' make 189 + 3 + 61 = 253 bytes, the longest name
  // accepted. One more 'b' makes 254 and is refused, but a final dot on top of 253 is still
  // accepted.
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');  // 253
  const struct {
    const char* name;
    std::string text;
    bool hostName, ipv4, ipv6;
  } cases[] = {
      {"short name", "skola", true, false, false},
      {"dotted name", "server.skola.cz", true, false, false},
      {"final dot", "server.skola.cz.", true, false, false},
      {"hyphen and underscore inside", "sql-server_1", true, false, false},
      {"digit first", "1server", true, false, false},
      {"name of 253 characters", name253, true, false, false},
      {"name of 254 characters", name253 + "b", false, false, false},
      {"name of 253 and a final dot", name253 + ".", true, false, false},
      {"label of 63", label63 + ".cz", true, false, false},
      {"label of 64", label63 + "a.cz", false, false, false},
      {"empty", "", false, false, false},
      {"a dot alone", ".", false, false, false},
      {"empty label", "a..cz", false, false, false},
      {"leading dot", ".skola", false, false, false},
      {"hyphen first", "-skola", false, false, false},
      {"hyphen last", "skola-", false, false, false},
      {"blank inside", "sql server", false, false, false},
      {"blank at the end", "server ", false, false, false},
      {"equals sign", "server=x", false, false, false},
      {"semicolon", "server;x", false, false, false},
      {"number sign", "server#x", false, false, false},
      {"tab", "server\tx", false, false, false},
      {"backslash of an instance", "server\\SQLEXPRESS", false, false, false},
      {"port in the host", "server:1433", false, false, false},
      {"Czech letter", "\x9Akola", false, false, false},
      {"IPv4", "192.168.1.10", false, true, false},
      {"IPv4 zeros and top", "0.0.0.0", false, true, false},
      {"IPv4 255", "255.255.255.255", false, true, false},
      {"IPv4 part of 256", "192.168.1.256", false, false, false},
      {"IPv4 leading zero", "192.168.01.10", false, false, false},
      {"IPv4 of three parts", "192.168.1", false, false, false},
      {"IPv4 of five parts", "1.2.3.4.5", false, false, false},
      {"IPv4 with a final dot", "1.2.3.4.", false, false, false},
      {"IPv4 sign", "1.2.3.+4", false, false, false},
      {"IPv6 loopback", "::1", false, false, true},
      {"IPv6 unspecified", "::", false, false, true},
      {"IPv6 full", "2001:db8:0:0:0:0:0:1", false, false, true},
      {"IPv6 upper case", "2001:DB8::A", false, false, true},
      {"IPv6 gap at the end", "fe80::", false, false, true},
      {"IPv6 with IPv4", "::ffff:192.168.1.10", false, false, true},
      {"IPv6 full with IPv4", "1:2:3:4:5:6:1.2.3.4", false, false, true},
      {"IPv6 gap for one group", "1:2:3:4:5:6:7::", false, false, true},
      {"IPv6 nine groups", "1:2:3:4:5:6:7:8:9", false, false, false},
      {"IPv6 seven groups", "1:2:3:4:5:6:7", false, false, false},
      {"IPv6 gap beside eight", "1:2:3:4:5:6:7:8::", false, false, false},
      {"IPv6 two gaps", "1::2::3", false, false, false},
      {"IPv6 triple colon", ":::1", false, false, false},
      {"IPv6 group of 5", "12345::1", false, false, false},
      {"IPv6 leading colon", ":1:2:3:4:5:6:7", false, false, false},
      {"IPv6 IPv4 not last", "::1.2.3.4:1", false, false, false},
      {"IPv6 brackets", "[::1]", false, false, false},
      {"IPv6 zone", "fe80::1%eth0", false, false, false},
  };
  // A failure is tagged with the row's name, because several rows hold texts that look alike.
  for (const auto& c : cases) {
    EXPECT_EQ(isHostName(c.text), c.hostName) << c.name;
    EXPECT_EQ(isIPv4Address(c.text), c.ipv4) << c.name;
    EXPECT_EQ(isIPv6Address(c.text), c.ipv6) << c.name;
    // The last expectation has no column of its own: it is the OR of the row's three flags.
    EXPECT_EQ(isServerAddress(c.text), c.hostName || c.ipv4 || c.ipv6) << c.name;
  }
}

// Valid ports run from 1 to 65535 inclusive, so 0, negatives and 65536 are refused. 4294968729 is
// 2^32 + 1433, so it must be refused even though its low 32 bits equal the valid 1433.
TEST(HostName, PortsFromOneTo65535) {
  const struct {
    // The port is a long long so the out-of-range values reach isPortNumber without being narrowed
    // first.
    long long port;
    bool valid;
  } cases[] = {{1433, true},   {1, true},      {65535, true},        {0, false},
               {-1433, false}, {65536, false}, {4294968729LL, false}};
  for (const auto& c : cases) EXPECT_EQ(isPortNumber(c.port), c.valid) << c.port;
}

}  // namespace
