/*
 * Decides whether a text connection property means true.
 */
#include "db/connection_property.h"

#include "base/text_utils.h"

bool propertyIsTrue(std::string_view value) {
  for (const std::string_view yes : {"Y", "YES", "T", "TRUE"})
    if (sameTextNoCase(value, yes)) return true;
  size_t i = 0;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  // A lone sign or the empty text is false; "-007" is true, and "+000" is false.
  if (i == value.size()) return false;
  bool nonZero = false;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
    if (value[i] != '0') nonZero = true;
  }
  return nonZero;
}
