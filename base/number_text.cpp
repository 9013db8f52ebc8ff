/*
 * Turns numbers into the Czech general form. The text overload trims spaces, drops trailing
 * fraction zeros and a bare point, settles sign and leading zeros, and swaps the point for a
 * comma; text in exponent form goes through strtod to the double overload. That one prints 15
 * significant digits with %G and hands the result, or its mantissa, back to the text overload, so
 * both share the zero and comma rules.
 */
#include "base/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string generalNumber(std::string_view plain) {
  if (plain.find_first_of("eE") != std::string_view::npos)
    return generalNumber(std::strtod(std::string(plain).c_str(), nullptr));
  std::string text(plain);
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
  const auto point = text.find('.');
  if (point != std::string::npos) {
    // Zeros are stripped only when a point is present, so "300" keeps its own; "30.00" becomes
    // "30." and the point then goes, giving "30".
    const auto last = text.find_last_not_of('0');
    text.erase(last + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A leading point gets its zero ("-.5" -> "-0.5"), a lone sign or nothing means zero.
  const bool negative = !text.empty() && text[0] == '-';
  const size_t digitsAt = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (digitsAt < text.size() && text[digitsAt] == '.') text.insert(digitsAt, "0");
  if (digitsAt == 1 && !negative) text.erase(0, 1);
  // Leading zeros of the whole part ("007.5") go.
  while (text.size() > digitsAt + 1 && text[digitsAt] == '0' && text[digitsAt + 1] != '.') text.erase(digitsAt, 1);
  if (text.size() == digitsAt) text += '0';
  // A negative zero such as "-0.000" reaches "-0" here, as does a lone "-" once 337 has added its
  // zero; both give "0".
  if (text == "-0") text = "0";
  const auto comma = text.find('.');
  if (comma != std::string::npos) text[comma] = ',';
  return text;
}

std::string generalNumber(double value) {
  // Only NaN compares unequal to itself.
  if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
  if (value == 0) return "0";
  char buf[64];
  // %G switches to exponent form for exponents below -4 or from 15 up: 1.5e20 prints "1.5E+20" and
  // comes out "1,5E+20".
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string text(buf);
  const auto e = text.find('E');
  if (e == std::string::npos) return generalNumber(std::string_view(text));
  // Mantissa in the general form, exponent with its sign and without leading zeros beyond two digits.
  std::string mantissa = generalNumber(std::string_view(text).substr(0, e));
  const int exponent = std::atoi(text.c_str() + e + 1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return mantissa + exp;
}
