#pragma once
// Connection properties given as text ("Compress=yes").

#include <string_view>

/// Whether a property value counts as true: "Y", "YES", "T" or "TRUE" without regard to case, or a whole number
/// other than 0 (optional sign, decimal digits only). Anything else, the empty text included, is false.
bool propertyIsTrue(std::string_view value);
