/*
 * Implements the engine's type rules: reading declared type names with their size checks, reading
 * and normalizing datetime literals, and converting values to a target type. Datetime values are
 * kept as text in the form "yyyy-mm-dd hh:mm:ss.mmm", rounded to the 1/300-second tick, and toWire
 * turns that text into days from 1900-01-01 plus ticks. convertTo is the central entry point. It
 * chooses its path by the target's base type: valueText for text targets, dateTime::parse or
 * fromDays for datetime, and parseNumber with range checks for numbers. The per-thread
 * conversionRules supply the date order and the ANSI-warnings switch that parse and convertTo
 * consult.
 */
#include "sql_types.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "text_codec.h"

// Each thread gets its own rules, so settings changed on one thread do not affect conversions on
// another.
ConversionRules& conversionRules() {
  thread_local ConversionRules rules;
  return rules;
}

SqlError syntaxError(const std::string& near) { return SqlError(102, 15, 1, "Incorrect syntax near '" + near + "'."); }

SqlError keywordSyntaxError(const std::string& word) {
  return SqlError(156, 15, 1, "Incorrect syntax near the keyword '" + word + "'.");
}

// A Null type reports as "int". Text types show their length and an "n" prefix when national, and
// decimal shows its precision and scale.
std::string SqlType::name() const {
  switch (base) {
    case Null:
      return "int";
    case Int:
      return "int";
    case BigInt:
      return "bigint";
    case SmallInt:
      return "smallint";
    case TinyInt:
      return "tinyint";
    case Bit:
      return "bit";
    case VarChar:
      return (national ? "nvarchar(" : "varchar(") + std::to_string(length) + ")";
    case Char:
      return (national ? "nchar(" : "char(") + std::to_string(length) + ")";
    case DateTime:
      return "datetime";
    case Decimal:
      return "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case Float:
      return "float";
  }
  return "int";
}

// Blanks are removed and the text is lower-cased before matching, so "NVarChar ( 50 )" reads as
// nvarchar with length 50.
SqlType SqlType::parse(const std::string& declared) {
  std::string lower;
  for (char c : declared)
    if (c != ' ') lower += char(std::tolower(uint8_t(c)));
  std::string base = lower.substr(0, lower.find('('));
  int a = 0, b = 0;
  bool hasArgs = lower.find('(') != std::string::npos;
  // sscanf fills only the numbers present and the rest stay 0. For example, "decimal(10)" gets
  // scale 0, and "varchar()" gets length 0, which the size check below rejects.
  if (hasArgs) std::sscanf(lower.c_str() + lower.find('(') + 1, "%d,%d", &a, &b);
  SqlType t;
  if (base == "int" || base == "integer")
    t.base = Int;
  else if (base == "bigint")
    t.base = BigInt;
  else if (base == "smallint")
    t.base = SmallInt;
  else if (base == "tinyint")
    t.base = TinyInt;
  else if (base == "bit")
    t.base = Bit;
  else if (base == "varchar" || base == "nvarchar") {
    t.base = VarChar;
    // Without arguments a text type has length 1, and decimal defaults to (18,0).
    t.length = hasArgs ? a : 1;
    t.national = base[0] == 'n';
  } else if (base == "char" || base == "nchar") {
    t.base = Char;
    t.length = hasArgs ? a : 1;
    t.national = base[0] == 'n';
  } else if (base == "datetime")
    t.base = DateTime;
  else if (base == "decimal" || base == "numeric") {
    t.base = Decimal;
    t.precision = hasArgs ? a : 18;
    t.scale = hasArgs ? b : 0;
  } else if (base == "float" || base == "real")
    t.base = Float;
  else
    throw SqlError(2715, 16, 6, "Column, parameter, or variable #1: Cannot find data type " + declared + ".");
  // Text lengths outside 1..8000 raise error 131.
  if (t.isText() && (t.length < 1 || t.length > 8000))
    throw SqlError(131, 15, 2,
                   "The size (" + std::to_string(t.length) + ") given to the type '" + base +
                       "' exceeds the maximum allowed for any data type (8000).");
  // Any precision outside 1..38, or a scale outside 0..precision, raises 2750, always with the
  // same message.
  if (t.base == Decimal && (t.precision < 1 || t.precision > 38 || t.scale < 0 || t.scale > t.precision))
    throw SqlError(2750, 16, 1,
                   "Column or parameter #1: Specified column precision " + std::to_string(t.precision) +
                       " is greater than the maximum precision of 38.");
  return t;
}

namespace dateTime {
namespace {

// Days from 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the year's end. This gives 1970-01-01 as 0 and
  // 1900-01-01 as -25567, the value of kEpoch1900.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

// Inverse of daysFromCivil, with the same March-based year.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

const int64_t kEpoch1900 = -25567;  // 1900-01-01 in days from 1970-01-01

// msOfDay must be below one day, since hours are not wrapped.
std::string format(int64_t days1970, int64_t msOfDay) {
  int y, m, d;
  civilFromDays(days1970, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, int(msOfDay / 3600000),
                int(msOfDay / 60000 % 60), int(msOfDay / 1000 % 60), int(msOfDay % 1000));
  return buf;
}

// Rounds milliseconds to the datetime's 1/300 second; may carry into the next day.
std::string canonical(int64_t days1970, int64_t msOfDay) {
  // Milliseconds become ticks of 1/300 s, rounded to nearest, and then go back to milliseconds.
  // For example, 5 ms gives 2 ticks and prints as .007. 23:59:59.999 gives 25920000 ticks, exactly
  // one day, so it carries to midnight of the next day.
  int64_t ticks = (msOfDay * 3 + 5) / 10;
  if (ticks >= 300LL * 86400) {
    ticks -= 300LL * 86400;
    ++days1970;
  }
  return format(days1970, (ticks * 10 + 1) / 3);
}

// Reads exactly n digits at pos. It returns false if they run past the end or any is not a digit,
// and out may be partly written then.
bool digits(const std::string& s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!std::isdigit(uint8_t(s[pos + k]))) return false;
    out = out * 10 + (s[pos + k] - '0');
  }
  return true;
}

}  // namespace

// Accepts "yyyy-mm-dd" or "yyyymmdd", each optionally followed by a blank or "T" and a time. A
// time alone keeps the default date of 1900-01-01. Anything else raises 241.
std::string parse(const std::string& literal) {
  const SqlError unreadable(241, 16, 1, "Conversion failed when converting date and/or time from character string.");
  std::string s = literal;
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  int y = 1900, mo = 1, d = 1, h = 0, mi = 0, sec = 0, ms = 0;
  size_t pos = 0;
  bool hasDate = false;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d)) throw unreadable;
    // Only the ISO form with "T" is read as year, month, day whatever the date format.
    if (conversionRules().yearDayMonth && (s.size() == 10 || s[10] != 'T')) std::swap(mo, d);
    pos = 10;
    hasDate = true;
  } else if (s.size() >= 8 && (s.size() == 8 || s[8] == ' ' || s[8] == 'T') && digits(s, 0, 4, y) &&
             digits(s, 4, 2, mo) && digits(s, 6, 2, d)) {
    pos = 8;
    hasDate = true;
  }
  if (hasDate && pos < s.size()) {
    if (s[pos] != ' ' && s[pos] != 'T') throw unreadable;
    ++pos;
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  // The time is hh:mm, then optionally :ss, then optionally a fraction. Fraction digits weigh 100,
  // 10 and 1 ms, and later digits add nothing, so ".5" is 500 ms and ".1234" is 123 ms.
  if (pos < s.size()) {
    if (!digits(s, pos, 2, h) || pos + 5 > s.size() || s[pos + 2] != ':' || !digits(s, pos + 3, 2, mi))
      throw unreadable;
    pos += 5;
    if (pos < s.size()) {
      if (s[pos] != ':' || !digits(s, pos + 1, 2, sec)) throw unreadable;
      pos += 3;
      if (pos < s.size()) {
        // A dot with no digits after it is unreadable.
        if (s[pos] != '.' || pos + 1 >= s.size()) throw unreadable;
        int scale = 100;
        for (++pos; pos < s.size(); ++pos) {
          if (!std::isdigit(uint8_t(s[pos]))) throw unreadable;
          ms += (s[pos] - '0') * scale;
          scale /= 10;
        }
      }
    }
  } else if (!hasDate) {
    throw unreadable;
  }
  // February allows 29 here, and the leap test below rejects it in other years.
  static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 ||
      sec > 59)
    throw SqlError(242, 16, 3,
                   "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
  // Years before 1753 are out of range for datetime.
  if (y < 1753)
    throw SqlError(242, 16, 3,
                   "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
  return canonical(daysFromCivil(y, unsigned(mo), unsigned(d)), ((h * 60 + mi) * 60 + sec) * 1000LL + ms);
}

// Reads fixed positions of the canonical text made by parse or canonical. The time parts are read
// only when the text is long enough. Ticks use the same rounding as canonical, and the product
// fits uint32 because one day is 25920000 ticks.
void toWire(const std::string& c, int32_t& days, uint32_t& ticks) {
  int y = std::atoi(c.substr(0, 4).c_str()), mo = std::atoi(c.substr(5, 2).c_str()),
      d = std::atoi(c.substr(8, 2).c_str());
  int h = 0, mi = 0, sec = 0, ms = 0;
  if (c.size() >= 19) {
    h = std::atoi(c.substr(11, 2).c_str());
    mi = std::atoi(c.substr(14, 2).c_str());
    sec = std::atoi(c.substr(17, 2).c_str());
  }
  if (c.size() >= 23) ms = std::atoi(c.substr(20, 3).c_str());
  days = int32_t(daysFromCivil(y, unsigned(mo), unsigned(d)) - kEpoch1900);
  ticks = uint32_t((((h * 60 + mi) * 60 + sec) * 1000LL + ms) * 3 + 5) / 10;
}

// Integer day counts are taken from 1900-01-01 at midnight, so 0 gives "1900-01-01 00:00:00.000".
std::string fromDays(int64_t days) { return format(days + kEpoch1900, 0); }

// Uses local time, rounded to ticks like parsed values. localtime_r is the POSIX thread-safe form.
std::string now() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  return canonical(daysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)),
                   ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + ms);
}

}  // namespace dateTime

namespace {

// With 15 significant digits, whole reals print without a point, so 2.0 prints "2".
std::string formatReal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// After trimming spaces and tabs, allows one sign, digits and at most one dot unless integerOnly
// is set. "-" or "." alone fails for lack of a digit, and exponents fail.
bool parseNumber(const std::string& text, Value& out, bool integerOnly) {
  std::string s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  if (s.empty()) return false;
  size_t k = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  bool dot = false, any = false;
  for (; k < s.size(); ++k) {
    if (std::isdigit(uint8_t(s[k])))
      any = true;
    else if (s[k] == '.' && !dot && !integerOnly)
      dot = true;
    else
      return false;
  }
  if (!any) return false;
  if (dot)
    out = Value::real(std::strtod(s.c_str(), nullptr));
  else
    out = Value::integer(std::strtoll(s.c_str(), nullptr, 10));
  return true;
}

// Int and any base not listed use the int32 range. Bit maps to 0 or 1 without a range check. For
// example, 300 as tinyint raises 8115.
int64_t integerRangeCheck(int64_t v, const SqlType& type) {
  int64_t lo = INT32_MIN, hi = INT32_MAX;
  if (type.base == SqlType::BigInt) {
    lo = INT64_MIN;
    hi = INT64_MAX;
  }
  if (type.base == SqlType::SmallInt) {
    lo = -32768;
    hi = 32767;
  }
  if (type.base == SqlType::TinyInt) {
    lo = 0;
    hi = 255;
  }
  if (type.base == SqlType::Bit) return v != 0;
  if (v < lo || v > hi)
    throw SqlError(8115, 16, 2, "Arithmetic overflow error converting expression to data type " + type.name() + ".");
  return v;
}

}  // namespace

// Null becomes empty text, and reals use formatReal.
std::string valueText(const Value& v) {
  switch (v.kind) {
    case Value::Null:
      return "";
    case Value::Integer:
      return std::to_string(v.i);
    case Value::Real:
      return formatReal(v.r);
    case Value::Text:
      return v.s;
  }
  return "";
}

// A Null value or Null target is returned unchanged. Only when storing into a column (toColumn)
// with ansiWarnings on does an over-long text raise 8152; otherwise it is cut silently.
Value convertTo(const Value& v, const SqlType& type, bool toColumn) {
  if (v.kind == Value::Null || type.base == SqlType::Null) return v;
  switch (type.base) {
    case SqlType::VarChar:
    case SqlType::Char: {
      std::string text = valueText(v);
      // Lengths are counted in characters by textCodec, not in bytes.
      if (textCodec::charCount(text) > size_t(type.length)) {
        // Trailing blanks beyond the length are dropped silently, as the server does.
        std::string trimmed = text;
        // For example, 'ab  ' into char(3) drops one trailing blank to fit, with no error.
        while (!trimmed.empty() && trimmed.back() == ' ' && textCodec::charCount(trimmed) > size_t(type.length))
          trimmed.pop_back();
        if (textCodec::charCount(trimmed) > size_t(type.length)) {
          if (toColumn && conversionRules().ansiWarnings)
            throw SqlError(8152, 16, 14, "String or binary data would be truncated.");
          trimmed = textCodec::firstChars(trimmed, size_t(type.length));
        }
        text = trimmed;
      }
      // Char values are padded to exactly the declared length.
      if (type.base == SqlType::Char)
        text.append(size_t(type.length) - textCodec::charCount(text), ' ');  // stored padded, as the server does
      return Value::text(text);
    }
    case SqlType::DateTime:
      if (v.kind == Value::Text) return Value::text(dateTime::parse(v.s));
      // An integer counts days from 1900-01-01. A real raises 241.
      if (v.kind == Value::Integer) return Value::text(dateTime::fromDays(v.i));
      throw SqlError(241, 16, 1, "Conversion failed when converting date and/or time from character string.");
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::SmallInt:
    case SqlType::TinyInt:
    case SqlType::Bit: {
      if (v.kind == Value::Integer) return Value::integer(integerRangeCheck(v.i, type));
      // Reals are truncated toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
      if (v.kind == Value::Real) return Value::integer(integerRangeCheck(int64_t(std::trunc(v.r)), type));
      // An empty or all-blank text is 0 as an integer, as on SQL Server (CAST('' AS int) is 0).
      if (v.s.find_first_not_of(' ') == std::string::npos) return Value::integer(0);
      Value n;
      // Text must be a plain integer, so '1.5' into int raises 245.
      if (!parseNumber(v.s, n, true))
        throw SqlError(245, 16, 1,
                       "Conversion failed when converting the varchar value '" + v.s + "' to data type " +
                           SqlType::of(type.base).name() + ".");
      return Value::integer(integerRangeCheck(n.i, type));
    }
    case SqlType::Decimal:
    case SqlType::Float: {
      Value n = v;
      // Integer and real values pass through as they are, and text may have one dot.
      if (v.kind == Value::Text && !parseNumber(v.s, n, false))
        throw SqlError(8114, 16, 5, "Error converting data type varchar to " + SqlType::of(type.base).name() + ".");
      double d = n.kind == Value::Integer ? double(n.i) : n.r;
      if (type.base == SqlType::Float) return Value::real(d);
      // For decimal(5,2), 3.14159 rounds to 3.14. The limit is 10^3, so 999.995 rounds to 1000.00
      // and raises 8115.
      const double scale = std::pow(10.0, type.scale);
      d = std::round(d * scale) / scale;
      if (std::fabs(d) >= std::pow(10.0, type.precision - type.scale))
        throw SqlError(8115, 16, 8, "Arithmetic overflow error converting numeric to data type numeric.");
      return Value::real(d);
    }
    case SqlType::Null:
      break;
  }
  return v;
}
