/*
 * Concatenates, in request order, the statements splitStatements cuts from each logged request.
 */
#include "requests.h"

std::vector<std::string> statementsOfRequests(const std::vector<std::string>& requests, Dialect dialect) {
  std::vector<std::string> statements;
  for (const std::string& request : requests)
    for (std::string& statement : splitStatements(request, dialect)) statements.push_back(std::move(statement));
  return statements;
}
