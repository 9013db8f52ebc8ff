#pragma once
// Numbers read as text take the general form of the Czech locale: no thousands separator, no trailing zeros,
// a decimal comma (25,5; 30; 1234,56).

#include <string>
#include <string_view>

/// A decimal as a database sends it in text ("-1234.5600", ".50", "30.00") in the general form ("-1234,56",
/// "0,5", "30"). Negative zero gives "0". Text in exponent form is read as a floating-point number.
std::string generalNumber(std::string_view plainDecimal);

/// A floating-point number in the general form, to 15 significant digits (exponent form "1,5E+20" only for
/// numbers beyond that).
std::string generalNumber(double value);
