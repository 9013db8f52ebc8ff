#include "db/connection_property.h"

#include <cctype>
#include <string>

bool propertyIsTrue(std::string_view value) {
  std::string upper;
  for (const char c : value) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "Y" || upper == "YES" || upper == "T" || upper == "TRUE") return true;
  size_t i = 0;
  if (i < upper.size() && (upper[i] == '+' || upper[i] == '-')) ++i;
  if (i == upper.size()) return false;
  bool nonZero = false;
  for (; i < upper.size(); ++i) {
    if (upper[i] < '0' || upper[i] > '9') return false;
    if (upper[i] != '0') nonZero = true;
  }
  return nonZero;
}
