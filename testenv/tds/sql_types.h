#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

/// A T-SQL error as the server reports it: number, severity (class), state and text.
struct SqlError : std::runtime_error {
  SqlError(int number, int severity, int state, const std::string& text)
      : std::runtime_error(text), number(number), severity(severity), state(state) {}
  int number;
  int severity;
  int state;
  int line = 0;  ///< line of the batch; 0 until the statement that raised it is known
};

SqlError syntaxError(const std::string& near);         ///< 102 Incorrect syntax near '...'.
SqlError keywordSyntaxError(const std::string& word);  ///< 156 Incorrect syntax near the keyword '...'.

/// A column or expression type of the supported subset.
struct SqlType {
  enum Base { Null, Int, BigInt, SmallInt, TinyInt, Bit, VarChar, Char, DateTime, Decimal, Float };
  Base base = Null;
  int length = 0;         ///< VarChar and Char: the declared length in characters (= Windows-1250 bytes)
  bool national = false;  ///< VarChar and Char: nvarchar/nchar, sent as UCS-2 (2 bytes a character)
  int precision = 0;      ///< Decimal
  int scale = 0;          ///< Decimal

  bool isText() const { return base == VarChar || base == Char; }
  bool isInteger() const { return base == Int || base == BigInt || base == SmallInt || base == TinyInt || base == Bit; }
  bool isNumeric() const { return isInteger() || base == Decimal || base == Float; }
  /// The T-SQL spelling, e.g. "varchar(10)", "decimal(10,2)"; also what the SQLite table declares.
  std::string name() const;
  /// Parses a declared type as stored by name(); throws SqlError 2715 for an unknown type.
  static SqlType parse(const std::string& declared);
  static SqlType varchar(int n) {
    SqlType t;
    t.base = VarChar;
    t.length = n;
    return t;
  }
  static SqlType of(Base b) {
    SqlType t;
    t.base = b;
    return t;
  }
};

/// A value as SQLite holds it: datetime as canonical text "yyyy-mm-dd hh:nn:ss.mmm", decimal as a real,
/// text as UTF-8 (char(n) padded to its length).
struct Value {
  enum Kind { Null, Integer, Real, Text } kind = Null;
  int64_t i = 0;
  double r = 0;
  std::string s;
  static Value integer(int64_t v) {
    Value x;
    x.kind = Integer;
    x.i = v;
    return x;
  }
  static Value real(double v) {
    Value x;
    x.kind = Real;
    x.r = v;
    return x;
  }
  static Value text(std::string v) {
    Value x;
    x.kind = Text;
    x.s = std::move(v);
    return x;
  }
};

/// The session settings that change how values convert, for the statements running on this thread: the
/// session sets them before each batch (SessionRules).
struct ConversionRules {
  /// DATEFORMAT dmy or ydm: a "yyyy-mm-dd" literal (alone or with " hh:nn...") reads as year, day, month.
  bool yearDayMonth = false;
  /// ANSI_WARNINGS ON: a text too long for the column it is stored in fails with 8152; off, it is cut.
  bool ansiWarnings = false;
};
/// The rules of this thread (defaults until a session sets them).
ConversionRules& conversionRules();

namespace dateTime {
/// Reads a date-time literal: "yyyy-mm-dd", "yyyymmdd", either followed by a blank or "T" and "hh:nn",
/// "hh:nn:ss" or "hh:nn:ss.fff", or a time alone (on 1900-01-01). "yyyymmdd" and the "T" form are always year,
/// month, day; "yyyy-mm-dd" alone or with a blank is year, day, month under conversionRules().yearDayMonth, as
/// SQL Server reads datetime literals under DATEFORMAT dmy. Gives the canonical text, milliseconds rounded to the
/// datetime's 1/300 second. Throws SqlError 241 (unreadable) or 242 (out of range).
std::string parse(const std::string& literal);
/// Days since 1900-01-01 and 1/300 seconds since midnight of a canonical text.
void toWire(const std::string& canonical, int32_t& days, uint32_t& ticks);
/// Canonical text of days since 1900-01-01 (an int converted to datetime).
std::string fromDays(int64_t days);
/// The current local time as canonical text.
std::string now();
}  // namespace dateTime

/// Converts a value to the stored form of a column type (INSERT, UPDATE, CAST): a char(n) padded with blanks,
/// a date-time canonical, a decimal rounded to its scale. A text too long for the type is cut to its length,
/// except that storing it in a column (`toColumn`) under ANSI_WARNINGS ON fails with 8152. Throws SqlError
/// 241/242 (dates), 245 (text to number), 8114/8115 (numbers), 8152 (text too long).
Value convertTo(const Value& v, const SqlType& type, bool toColumn = false);
/// Text of a value as T-SQL converts it to varchar.
std::string valueText(const Value& v);
