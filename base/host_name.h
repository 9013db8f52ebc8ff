#pragma once
// What a server's address may be where it reaches another program's configuration (FreeTDS's): a host name, an
// IPv4 or an IPv6 address, and a port number, checked as what they are.

#include <string_view>

/// A DNS host name: labels of 1 to 63 letters, digits, "-" or "_", not beginning or ending with "-", joined by
/// "." (one "." may end it), at most 253 characters without that final "."; the last label is not all digits
/// (that would be a mistyped IPv4 address).
bool isHostName(std::string_view text);

/// Dotted decimal IPv4: four numbers from 0 to 255 without leading zeros ("192.168.1.10").
bool isIPv4Address(std::string_view text);

/// IPv6 in its text form: eight groups of 1 to 4 hexadecimal digits joined by ":", one "::" standing for one or
/// more groups of zeros, the last two groups optionally an IPv4 address ("::ffff:192.168.1.10"). No brackets, no
/// zone.
bool isIPv6Address(std::string_view text);

/// A host name, an IPv4 or an IPv6 address.
bool isServerAddress(std::string_view text);

/// A TCP port: 1 to 65535.
bool isPortNumber(long long port);
