#pragma once
// Servers log whole requests; the program joins a script's statements into few of them. Tests compare the
// statements, so they cut the logged requests back.

#include <string>
#include <vector>

#include "db/statement_splitter.h"

/// The statements of the logged requests (multi-statement web requests, canteen batches) in order, each
/// request cut at ";" as the script runner cuts a script (without ";", blanks and line breaks around them).
std::vector<std::string> statementsOfRequests(const std::vector<std::string>& requests, Dialect dialect);

/// What the web connection sends once per opening to learn the server's packet limit.
inline constexpr const char* packetLimitQuery = "SELECT @@max_allowed_packet";
