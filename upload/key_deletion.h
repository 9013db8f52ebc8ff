#pragma once
// Rows deleted on the web by their keys before they are inserted again, so that a row that is on the web
// already (sent, but not marked) ends up once: "<head>(<key>),(<key>),...)" with `head` ending in "IN (".

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Query;

struct KeyDeletion {
  std::string head;  ///< "DELETE from jidelnicek WHERE ICO='60418273' and (DATUM,JIDLO) IN ("
  /// Appends the row's key values, joined by ",", between "(" and ")".
  std::function<void(const Query& row, std::string& key)> key;
};

/// The DELETE statements of `head` for rows whose keys (each with its "(" and ")") are `keys`, each no longer
/// than `maxStatement`; none for no keys. A key too long for any statement goes alone.
std::vector<std::string> keyDeletions(const std::string& head, const std::vector<std::string>& keys,
                                      size_t maxStatement);
