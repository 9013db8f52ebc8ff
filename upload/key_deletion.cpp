/*
 * Packs the keys into DELETE statements: the head, then keys joined by ",", then ")". A new
 * statement starts when the next key would pass maxStatement.
 */
#include "upload/key_deletion.h"

#include <utility>

std::vector<std::string> keyDeletions(const std::string& head, const std::vector<std::string>& keys,
                                      size_t maxStatement) {
  std::vector<std::string> statements;
  std::string statement;
  for (const std::string& key : keys) {
    // The head, the keys joined by ",", and ")".
    if (!statement.empty() && statement.size() + 1 + key.size() + 1 > maxStatement) {
      statements.push_back(std::move(statement) + ")");
      statement.clear();
    }
    if (statement.empty()) {
      statement = head;
    } else {
      statement += ',';
    }
    statement += key;
  }
  if (!statement.empty()) statements.push_back(std::move(statement) + ")");
  return statements;
}
