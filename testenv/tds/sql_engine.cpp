/*
 * Runs T-SQL statements against a SQLite file. Database owns the sqlite3 handle, a cached catalog
 * of tables keyed by lowercase "schema.name" (also the SQLite table name) and of schemas, and a
 * recursive timed mutex. On that handle it registers the TSQL collation and the tsql_* functions.
 * Translator turns parsed expression trees into SQLite SQL calling those functions. Session::run
 * locks the mutex for each statement, while BEGIN TRAN keeps it until COMMIT or ROLLBACK. Errors
 * raised inside SQLite functions come back as "TSQL|number|severity|state|text" messages, which
 * sqliteError turns back into SqlError.
 */
#include "sql_engine.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sstream>

#include "text_codec.h"

namespace {

// Folds ASCII letters only, byte by byte; bytes of multi-byte UTF-8 sequences stay as they are.
// Catalog keys pass through it, so table() and hasSchema() match names that differ only in ASCII
// case.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// strcasecmp ignores ASCII case only, so non-ASCII letters must match byte for byte; findLanguage
// works around this for its one non-ASCII name.
bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Makes a SQLite string literal by doubling inner single quotes: O'Neil gives 'O''Neil'. Used both
// for data and for the type names passed to tsql_conv and tsql_number.
std::string quoteText(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Table names here contain a dot ("dbo.Orders"), so quoting is what keeps them one SQLite
// identifier instead of a schema-qualified name.
std::string quoteName(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Renders a constant as SQLite text, so translated SQL can carry folded literals inline.
std::string literalSql(const Value& v) {
  switch (v.kind) {
    case Value::Null:
      return "NULL";
    case Value::Integer:
      return std::to_string(v.i);
    case Value::Real: {
      char buf[64];
      // %.17g keeps enough digits to read the same double back. Without '.', 'e' or 'n' (nan,
      // inf), ".0" is added so SQLite reads a real: 3.0 prints "3" and becomes "3.0".
      std::snprintf(buf, sizeof buf, "%.17g", v.r);
      std::string s = buf;
      if (s.find_first_of(".en") == std::string::npos) s += ".0";
      return s;
    }
    case Value::Text:
      return quoteText(v.s);
  }
  // Reached only for a kind outside the switch.
  return "NULL";
}

// ---- SQLite functions and collation -------------------------------------------------------------------------

uint32_t foldUpper(uint32_t c) {
  // ASCII a-z step down by 32. In the 0xE0..0xFE range, 0xF7 excepted, values also drop by 32. In
  // the two ranges where upper case sits on even values, clearing bit 0 gives the upper form. In
  // the two ranges where it sits on odd values, even values drop by one, for example 0x13A gives
  // 0x139. Every other code point is returned unchanged, so its case counts in comparisons.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : c - 1;
  return c;
}

// The mirror of foldUpper: 0xC0..0xDE (not 0xD7) rise by 32, even-upper ranges set bit 0 and
// odd-upper ranges step odd values up by one, for example 0x10C gives 0x10D.
uint32_t foldLower(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c + 1 : c;
  return c;
}

// Reads one UTF-8 sequence at i and advances i past it. The lead byte gives the number of
// continuation bytes, and 0x3F >> extra keeps its payload bits. Example: C4 8D gives (0x04 << 6) |
// 0x0D = 0x10D. The loop stops at n, so a sequence cut off by the end yields only the bits read so
// far.
uint32_t decode(const unsigned char* s, int n, int& i) {
  uint32_t c = s[i++];
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  c &= 0x3F >> extra;
  for (int k = 0; k < extra && i < n; ++k) c = (c << 6) | (s[i++] & 0x3F);
  return c;
}

// Czech ordering: letters without regard to case; č, ř, š, ž and ch are letters of their own after c, r, s, z
// and h; other accents (á, ď, é, ě, í, ň, ó, ť, ú, ů, ý, ...) weigh only when the letters alone are equal.
void czechKey(const unsigned char* s, int n, std::vector<uint32_t>& primary, std::vector<uint32_t>& secondary) {
  // Produces parallel vectors, one primary weight and one secondary (accent) weight per resulting
  // letter. tsqlCollation compares the primary vectors first and the secondary vectors only on a
  // tie.
  primary.clear();
  secondary.clear();
  int i = 0;
  while (i < n) {
    // Every code point is upper-cased before weighing, so case never reaches either vector.
    uint32_t c = foldUpper(decode(s, n, i));
    uint32_t base = c, accent = 0;
    // ASCII characters skip the table: their base is themselves and their accent 0.
    if (c >= 0x80) {
      static const struct {
        uint32_t cp;
        char base;
        bool ownLetter;
      } accented[] = {
          {0xC1, 'A', false},  {0xC4, 'A', false},  {0x102, 'A', false}, {0x104, 'A', false}, {0xC2, 'A', false},
          {0x106, 'C', false}, {0xC7, 'C', false},  {0x10C, 'C', true},  {0x10E, 'D', false}, {0x110, 'D', false},
          {0xC9, 'E', false},  {0xCB, 'E', false},  {0x11A, 'E', false}, {0x118, 'E', false}, {0xCD, 'I', false},
          {0xCE, 'I', false},  {0x139, 'L', false}, {0x13D, 'L', false}, {0x141, 'L', false}, {0x143, 'N', false},
          {0x147, 'N', false}, {0xD3, 'O', false},  {0xD4, 'O', false},  {0xD6, 'O', false},  {0x150, 'O', false},
          {0x154, 'R', false}, {0x158, 'R', true},  {0x15A, 'S', false}, {0x15E, 'S', false}, {0x160, 'S', true},
          {0x162, 'T', false}, {0x164, 'T', false}, {0xDA, 'U', false},  {0xDC, 'U', false},  {0x16E, 'U', false},
          {0x170, 'U', false}, {0xDD, 'Y', false},  {0x179, 'Z', false}, {0x17B, 'Z', false}, {0x17D, 'Z', true}};
      // Linear lookup. A code point missing from the table keeps base = c, fails the letter test
      // below and is weighed as 0x10000 + c.
      for (const auto& a : accented)
        if (a.cp == c) {
          base = uint32_t(a.base);
          // Entries marked ownLetter get accent 0 and their base letter with bit 0x100 set, which
          // the weight formula turns into a slot of their own. All other entries share their base
          // letter's primary weight and keep the code point as accent, so they tie with the plain
          // letter until the secondary pass.
          accent = a.ownLetter ? 0 : c;
          if (a.ownLetter) base = uint32_t(a.base) | 0x100;  // sorts right after its base letter
          break;
        }
    }
    uint32_t weight;
    if ((base & 0xFF) >= 'A' && (base & 0xFF) <= 'Z' && base < 0x200) {
      // Letters sit 4 apart from 1000, and own letters take the +2 slot after their base: 'C' is
      // 1008, the own letter after C is 1010 and 'D' is 1012.
      weight = 1000 + ((base & 0xFF) - 'A') * 4 + ((base & 0x100) ? 2 : 0);
      // H directly after a plain C (primary 1008, accent 0) merges with it into one weight, 1000 +
      // 7*4 + 2 = 1030, between H (1028) and I (1032). A C whose accent was recorded, or one of
      // the own letters after C, never merges.
      if (base == 'H' && !primary.empty() && primary.back() == 1000 + ('C' - 'A') * 4 && secondary.back() == 0) {
        primary.pop_back();  // "ch" follows "h"
        secondary.pop_back();
        weight = 1000 + ('H' - 'A') * 4 + 2;
      }
    } else {
      // ASCII non-letters keep their code, below 1000, so digits, blanks and punctuation sort
      // before every letter. Other unknown code points sort after all letters.
      weight = c < 0x80 ? c : 0x10000 + c;
    }
    primary.push_back(weight);
    secondary.push_back(accent);
  }
}

// Czech_CI_AS-like comparison that ignores trailing blanks, as SQL Server's varchar comparison does.
int tsqlCollation(void*, int n1, const void* p1, int n2, const void* p2) {
  // SQLite calls this with byte lengths. Trailing blanks are cut first, so 'abc' and 'abc  '
  // compare equal, in ORDER BY and in primary keys alike.
  const auto* a = static_cast<const unsigned char*>(p1);
  const auto* b = static_cast<const unsigned char*>(p2);
  while (n1 > 0 && a[n1 - 1] == ' ') --n1;
  while (n2 > 0 && b[n2 - 1] == ' ') --n2;
  // Reused buffers save allocations on every comparison. thread_local keeps concurrent connections
  // from sharing them.
  thread_local std::vector<uint32_t> pa, sa, pb, sb;
  czechKey(a, n1, pa, sa);
  czechKey(b, n2, pb, sb);
  // Vector comparison is lexicographic, so a prefix sorts first: "AB" before "ABC".
  if (pa != pb) return pa < pb ? -1 : 1;
  // Only reached when the letters tie. The plain letter (accent 0) then sorts before accented
  // ones, and accented ones are ordered by code point.
  if (sa != sb) return sa < sb ? -1 : 1;
  return 0;
}

// Decodes, folds and re-encodes UTF-8 character by character. Only code points covered by
// foldUpper and foldLower change, and everything else is copied through.
std::string mapCase(const std::string& s, bool upper) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  int n = int(s.size()), i = 0;
  while (i < n) {
    uint32_t c = decode(p, n, i);
    c = upper ? foldUpper(c) : foldLower(c);
    // Re-encoding picks 1 to 4 bytes by code point range. Folding never leaves a code point's
    // range, so the byte length of each character is kept.
    if (c < 0x80)
      out += char(c);
    else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Maps a function argument to a Value. Anything not integer, real or NULL, blobs included, is read
// as text bytes.
Value fromSqlite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return Value::real(sqlite3_value_double(v));
    case SQLITE_NULL:
      return Value();
    default:
      return Value::text(
          std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v))));
  }
}

// SQLITE_TRANSIENT makes SQLite copy the text, because v lives only for this call.
void toSqlite(sqlite3_context* ctx, const Value& v) {
  switch (v.kind) {
    case Value::Null:
      sqlite3_result_null(ctx);
      break;
    case Value::Integer:
      sqlite3_result_int64(ctx, v.i);
      break;
    case Value::Real:
      sqlite3_result_double(ctx, v.r);
      break;
    case Value::Text:
      sqlite3_result_text(ctx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
      break;
  }
}

// A SQLite function can report only a message, so the SqlError fields are packed into it.
// sqliteError unpacks them from sqlite3_errmsg after the failing step or prepare. The text goes
// last, so it may itself contain '|'.
void resultError(sqlite3_context* ctx, const SqlError& e) {
  const std::string msg = "TSQL|" + std::to_string(e.number) + "|" + std::to_string(e.severity) + "|" +
                          std::to_string(e.state) + "|" + e.what();
  sqlite3_result_error(ctx, msg.c_str(), int(msg.size()));
}

// Month abbreviations for CONVERT style 0, indexed by month - 1.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A datetime as varchar in the given CONVERT style (0 is the server's default "Nov 30 2015 12:00AM").
std::string dateTimeText(const std::string& c, int style) {
  // Fields are read by position from text laid out as "YYYY-MM-DD HH:MM...", so the input must
  // have that layout.
  int y = std::atoi(c.substr(0, 4).c_str()), mo = std::atoi(c.substr(5, 2).c_str()),
      d = std::atoi(c.substr(8, 2).c_str());
  int h = std::atoi(c.substr(11, 2).c_str()), mi = std::atoi(c.substr(14, 2).c_str());
  char buf[64];
  // 120 cuts to "YYYY-MM-DD HH:MM:SS", 121 keeps everything, 23 keeps the date, 104 gives
  // "DD.MM.YYYY", 112 "YYYYMMDD" and 108 the "HH:MM:SS" part.
  switch (style) {
    case 120:
      return c.substr(0, 19);
    case 121:
      return c;
    case 23:
      return c.substr(0, 10);
    case 104:
      std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, mo, y);
      return buf;
    case 112:
      return c.substr(0, 4) + c.substr(5, 2) + c.substr(8, 2);
    case 108:
      return c.substr(11, 8);
    default:
      // Style 0 and every unlisted style. Hour 0 becomes 12 AM and 13 becomes 1 PM, padded by %2d:
      // "2015-11-30 13:05:00" gives "Nov 30 2015  1:05PM".
      std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", kMonths[mo - 1], d, y, h % 12 == 0 ? 12 : h % 12, mi,
                    h < 12 ? "AM" : "PM");
      return buf;
  }
}

// tsql_conv(value, target type, source is datetime, style, to a column): CAST and CONVERT, and assignment to a
// column (the fifth argument 1).
void fnConv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Any SqlError from the parse or the conversion becomes a SQLite function error, so the
  // statement stops with the T-SQL error number.
  try {
    Value v = fromSqlite(argv[0]);
    SqlType target = SqlType::parse(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    // Reformats by style only when the caller marked the source as datetime, the value arrived as
    // text and the target is text. The 2-argument form never reformats.
    if (argc > 2 && sqlite3_value_int(argv[2]) && v.kind == Value::Text && target.isText())
      v.s = dateTimeText(v.s, argc > 3 ? sqlite3_value_int(argv[3]) : 0);
    // The fifth argument tells convertTo whether this is an assignment to a column (UPDATE SET
    // passes 1), not a CAST or CONVERT.
    toSqlite(ctx, convertTo(v, target, argc > 4 && sqlite3_value_int(argv[4]) != 0));
  } catch (const SqlError& e) {
    resultError(ctx, e);
  }
}

// Used by coerce and by YEAR, MONTH and DAY to turn a non-datetime operand into datetime when the
// row is read, so a bad value fails on that row.
void fnDateTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    toSqlite(ctx, convertTo(fromSqlite(argv[0]), SqlType::of(SqlType::DateTime)));
  } catch (const SqlError& e) {
    resultError(ctx, e);
  }
}

// tsql_number(value, type name): text compared with or added to a number.
void fnNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    // Only text is converted, to the type named in argument 2 (an integer type or float from
    // coerce, 'int' from arithmetic). Numbers and NULL pass through unchanged.
    Value v = fromSqlite(argv[0]);
    if (v.kind == Value::Text)
      v = convertTo(v, SqlType::parse(reinterpret_cast<const char*>(sqlite3_value_text(argv[1]))));
    toSqlite(ctx, v);
  } catch (const SqlError& e) {
    resultError(ctx, e);
  }
}

// tsql_div(a, b, integer) and tsql_mod(a, b): division with the server's divide-by-zero error.
void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A NULL operand gives NULL, as T-SQL division does.
  Value a = fromSqlite(argv[0]), b = fromSqlite(argv[1]);
  if (a.kind == Value::Null || b.kind == Value::Null) return sqlite3_result_null(ctx);
  bool integer = sqlite3_value_int(argv[2]) != 0;
  // The divisor is tested as a double so that 0, 0.0 and text that SQLite reads as zero all raise
  // error 8134.
  double bd = b.kind == Value::Integer ? double(b.i) : sqlite3_value_double(argv[1]);
  if (bd == 0) return resultError(ctx, SqlError(8134, 16, 1, "Divide by zero error encountered."));
  // Integer division follows C++: it truncates toward zero, so 7/2 = 3 and -7/2 = -3.
  if (integer) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) / sqlite3_value_int64(argv[1]));
  sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / bd);
}

// Both operands are read as 64-bit integers. The remainder takes the sign of the dividend: -7 % 3
// = -1.
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  int64_t b = sqlite3_value_int64(argv[1]);
  if (b == 0) return resultError(ctx, SqlError(8134, 16, 1, "Divide by zero error encountered."));
  sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) % b);
}

// LIKE with % and _, comparing letters without regard to case (Czech letters too); trailing blanks of the
// value are ignored, those of the pattern are not.
bool likeMatch(const unsigned char* p, int pn, const unsigned char* v, int vn) {
  while (vn > 0 && v[vn - 1] == ' ') --vn;
  // Pattern code points keep their case and are upper-cased one at a time in the comparison below.
  // Value code points are upper-cased once here.
  std::vector<uint32_t> pat, val;
  for (int i = 0; i < pn;) pat.push_back(decode(p, pn, i));
  for (int i = 0; i < vn;) val.push_back(foldUpper(decode(v, vn, i)));
  // Matching with backtracking: starP is the last '%' seen and starV is the value position from
  // which that '%' was tried.
  size_t pi = 0, vi = 0, starP = std::string::npos, starV = 0;
  while (vi < val.size()) {
    if (pi < pat.size() && pat[pi] == '%') {
      starP = pi++;
      starV = vi;
    } else if (pi < pat.size() && (pat[pi] == '_' || foldUpper(pat[pi]) == val[vi])) {
      ++pi;
      ++vi;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      vi = ++starV;
    } else {
      // No '%' to fall back on, so the value cannot match.
      return false;
    }
  }
  while (pi < pat.size() && pat[pi] == '%') ++pi;
  return pi == pat.size();
}

// Registered as like() with two arguments. For "x LIKE y" SQLite calls like(y, x), so argv[0] is
// the pattern and argv[1] the value. Either NULL gives NULL, otherwise 1 or 0.
void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  const auto* p = sqlite3_value_text(argv[0]);
  int pn = sqlite3_value_bytes(argv[0]);
  const auto* v = sqlite3_value_text(argv[1]);
  int vn = sqlite3_value_bytes(argv[1]);
  sqlite3_result_int(ctx, likeMatch(p, pn, v, vn));
}

// SPACE(3) gives three blanks. A negative count gives NULL, and the length is capped at 8000.
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[0]);
  if (n < 0) return sqlite3_result_null(ctx);
  std::string s(size_t(std::min<int64_t>(n, 8000)), ' ');
  sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// CHAR(n): the character of code n in the collation's code page (Windows-1250); NULL outside 0 to 255.
void fnChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The argument goes through the int conversion rules, so any conversion error surfaces as a
  // T-SQL error.
  try {
    const Value v = convertTo(fromSqlite(argv[0]), SqlType::of(SqlType::Int));
    if (v.kind == Value::Null || v.i < 0 || v.i > 255) return sqlite3_result_null(ctx);
    // The single byte is decoded as Windows-1250 into the UTF-8 the database stores, so one
    // character may take two bytes.
    const std::string s = textCodec::cp1250ToUtf8(std::string(1, char(v.i)));
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
  } catch (const SqlError& e) {
    resultError(ctx, e);
  }
}

// The same function serves both registrations: tsql_upper is registered with a non-null user data
// pointer, tsql_lower with none.
void fnCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string s =
      mapCase(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_user_data(ctx) != nullptr);
  sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Rebuilds a T-SQL error from the handle's last message. table and action are only needed to word
// constraint failures. Without a table, constraint failures fall through to 50000.
SqlError sqliteError(sqlite3* db, const TableInfo* table = nullptr, const char* action = "INSERT") {
  std::string msg = sqlite3_errmsg(db);
  // A message packed by resultError: the number, severity and state fields are read, and the rest
  // of the line is the text.
  if (msg.rfind("TSQL|", 0) == 0) {
    std::istringstream in(msg.substr(5));
    std::string number, severity, state, text;
    std::getline(in, number, '|');
    std::getline(in, severity, '|');
    std::getline(in, state, '|');
    std::getline(in, text);
    return SqlError(std::atoi(number.c_str()), std::atoi(severity.c_str()), std::atoi(state.c_str()), text);
  }
  // SQLite words this as "NOT NULL constraint failed: <table>.<column>". The table name contains a
  // dot itself, so the column is whatever follows the last dot.
  if (msg.rfind("NOT NULL constraint failed: ", 0) == 0 && table) {
    std::string column = msg.substr(msg.rfind('.') + 1);
    return SqlError(515, 16, 2,
                    "Cannot insert the value NULL into column '" + column + "', table '" + table->schema + "." +
                        table->name + "'; column does not allow nulls. " + action + " fails.");
  }
  // Every UNIQUE failure on a known table is reported as error 2627, naming the constraint
  // PK_<table>.
  if (msg.rfind("UNIQUE constraint failed", 0) == 0 && table)
    return SqlError(2627, 14, 1,
                    "Violation of PRIMARY KEY constraint 'PK_" + table->name +
                        "'. Cannot insert duplicate key in object '" + table->schema + "." + table->name + "'.");
  return SqlError(50000, 16, 1, "tds-test-server: " + msg);
}

void execSql(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw SqlError(50000, 16, 1, "tds-test-server: " + msg);
  }
}

// A prepared SQLite statement, finalized on scope exit.
struct Stmt {
  // Owns one prepared statement. A failed prepare is reported through sqliteError with the table
  // and action, so constraint wording matches a failed step.
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const std::string& sql, const TableInfo* table = nullptr, const char* action = "INSERT") {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
      throw sqliteError(db, table, action);
  }
  // Non-copyable, so each statement is finalized exactly once.
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
};

// Same mapping as fromSqlite, for result columns of a stepped statement.
Value columnValue(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
      return Value::integer(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
      return Value::real(sqlite3_column_double(s, i));
    case SQLITE_NULL:
      return Value();
    default:
      return Value::text(
          std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), size_t(sqlite3_column_bytes(s, i))));
  }
}

// Parameter indexes are 1-based in SQLite, so callers pass column position + 1.
void bindValue(sqlite3_stmt* s, int i, const Value& v) {
  switch (v.kind) {
    case Value::Null:
      sqlite3_bind_null(s, i);
      break;
    case Value::Integer:
      sqlite3_bind_int64(s, i, v.i);
      break;
    case Value::Real:
      sqlite3_bind_double(s, i, v.r);
      break;
    case Value::Text:
      sqlite3_bind_text(s, i, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
      break;
  }
}

// ---- Translation of expressions to SQLite -------------------------------------------------------------------

/// A translated expression: SQLite text and the T-SQL type it has.
struct Sql {
  // SQLite expression text, ready to be embedded.
  std::string text;
  SqlType type;
  // Lets callers fold constants: convert a literal at translation time, or bind it, without
  // running SQLite.
  bool literal = false;  ///< a constant whose value is `value`
  Value value;
  // Used by GROUP BY to record grouped columns and by SELECT to take NOT NULL from the column. Any
  // wrapping resets it to -1.
  int column = -1;         ///< a plain column reference: its index
  // Propagated upward so GROUP BY and UPDATE SET can reject aggregates anywhere in an expression.
  bool aggregate = false;  ///< contains an aggregate
};

// Matches lowercase names, as function() compares Expr::op.
bool isAggregateName(const std::string& f) {
  return f == "max" || f == "min" || f == "count" || f == "sum" || f == "avg" || f == "count_big";
}

// Searches the whole tree. run() uses it before translating to decide whether a SELECT is grouped.
bool containsAggregate(const Expr& e) {
  if (e.kind == Expr::Function && isAggregateName(e.op)) return true;
  for (const auto& a : e.args)
    if (containsAggregate(*a)) return true;
  return false;
}

// The clause being translated. It decides where aggregates may appear (Select, Having, OrderBy),
// where the grouping check applies (the same three), whether ORDER BY aliases resolve, and that
// Values forbids column names.
enum class Clause { Select, Where, GroupBy, Having, OrderBy, Values, Set, Other };

// Per-statement state shared by Session::run and Translator. run changes clause between the
// clauses it translates.
struct Scope {
  Database* db = nullptr;
  const SessionOptions* options = nullptr;
  const TableInfo* table = nullptr;
  std::string alias;
  Clause clause = Clause::Other;
  bool grouped = false;
  // Indexes of GROUP BY items that are plain columns. Those columns may appear bare in SELECT,
  // HAVING and ORDER BY.
  std::set<int> groupColumns;
  // Translated SQL of each GROUP BY item, so that a whole expression repeated in the select list
  // can be recognised.
  std::vector<std::string> groupTexts;
  // Set while an aggregate's argument is translated: columns inside aggregates escape the grouping
  // check, and a nested aggregate raises 130.
  bool inAggregate = false;
  // Cleared only while scalar() probes an expression against groupTexts.
  bool checkGrouping = true;
  std::vector<std::pair<std::string, SqlType>> selectAliases;  ///< ORDER BY may name them
  // One timestamp per statement, so every GETDATE() in a statement returns the same value.
  std::string now;                                             ///< GETDATE() of the statement
};

// Turns parsed expressions into Sql: scalar() for values, condition() for boolean tests. All
// context comes from the Scope it references.
class Translator {
 public:
  explicit Translator(Scope& scope) : sc_(scope) {}

  Sql scalar(const Expr& e) {
    // In a grouped query a compound expression is first translated with the grouping check off. If
    // its SQL equals a GROUP BY item it is accepted whole, for example GROUP BY YEAR(d) followed
    // by SELECT YEAR(d). Otherwise it is translated again with the check on, so a bare ungrouped
    // column raises 8120.
    if (sc_.grouped && sc_.checkGrouping && !sc_.inAggregate && e.kind != Expr::ColumnRef && e.kind != Expr::Literal &&
        !(e.kind == Expr::Function && isAggregateName(e.op))) {
      // An expression that is itself a GROUP BY expression may use its columns freely.
      sc_.checkGrouping = false;
      Sql probe;
      try {
        probe = scalarInner(e);
      } catch (...) {
        sc_.checkGrouping = true;
        throw;
      }
      sc_.checkGrouping = true;
      if (std::find(sc_.groupTexts.begin(), sc_.groupTexts.end(), probe.text) != sc_.groupTexts.end()) return probe;
    }
    return scalarInner(e);
  }

  // For WHERE, HAVING and IF. The result has type bit and carries whether an aggregate was used.
  Sql condition(const Expr& e) {
    switch (e.kind) {
      case Expr::Binary:
        if (e.op == "AND" || e.op == "OR") {
          // Both sides must be conditions themselves. The parentheses keep the parsed precedence
          // regardless of SQLite's own.
          Sql a = condition(*e.args[0]), b = condition(*e.args[1]);
          return boolean("(" + a.text + " " + e.op + " " + b.text + ")", a.aggregate || b.aggregate);
        }
        return comparison(e);
      case Expr::Unary:
        if (e.op == "NOT") {
          Sql a = condition(*e.args[0]);
          return boolean("(NOT " + a.text + ")", a.aggregate);
        }
        break;
      case Expr::IsNull: {
        Sql a = scalar(*e.args[0]);
        return boolean("(" + a.text + (e.negated ? " IS NOT NULL)" : " IS NULL)"), a.aggregate);
      }
      case Expr::InList: {
        Sql x = scalar(*e.args[0]);
        std::string items;
        // Starts true only for a text operand, and stays true only if every item also compares as
        // text; then the whole list uses the TSQL collation.
        bool text = x.type.isText();
        for (size_t k = 1; k < e.args.size(); ++k) {
          Sql item = scalar(*e.args[k]);
          Sql left = x;
          text = coerce(left, item) && text;
          items += (k > 1 ? ", " : "") + item.text;
          // The tested expression is replaced by its form after coercion with the first item, and
          // later items are coerced against that form. A text column tested against numbers is
          // therefore wrapped in tsql_number once.
          if (k == 1) x = left;
        }
        return boolean(
            "(" + x.text + (text ? " COLLATE TSQL" : "") + (e.negated ? " NOT IN (" : " IN (") + items + "))",
            x.aggregate);
      }
      case Expr::Between: {
        Sql x = scalar(*e.args[0]), lo = scalar(*e.args[1]), hi = scalar(*e.args[2]);
        // x is coerced against lo, and a copy against hi only so that hi gets converted. The
        // written x and the collation choice come from the lo pair.
        Sql x2 = x;
        bool text = coerce(x, lo);
        coerce(x2, hi);
        return boolean("(" + x.text + (text ? " COLLATE TSQL" : "") + (e.negated ? " NOT BETWEEN " : " BETWEEN ") +
                           lo.text + " AND " + hi.text + ")",
                       x.aggregate);
      }
      case Expr::Like: {
        Sql x = scalar(*e.args[0]), p = scalar(*e.args[1]);
        // Character classes are rejected only in a literal pattern. A pattern built at run time
        // reaches fnLike with its brackets taken literally.
        if (p.literal && p.value.kind == Value::Text && p.value.s.find('[') != std::string::npos)
          throw SqlError(50000, 16, 1, "tds-test-server does not support [ ] in LIKE patterns.");
        return boolean("(" + x.text + (e.negated ? " NOT LIKE " : " LIKE ") + p.text + ")", x.aggregate);
      }
      default:
        break;
    }
    // Any other expression where a condition is expected is a syntax error, reported at its
    // operator.
    throw syntaxError(e.op.empty() ? "?" : e.op);
  }

 private:
  Scope& sc_;

  // Wraps finished SQL as a bit-typed result that is neither literal nor column.
  static Sql boolean(std::string text, bool aggregate) {
    Sql s;
    s.text = std::move(text);
    s.type = SqlType::of(SqlType::Bit);
    s.aggregate = aggregate;
    return s;
  }

  // Keeps both the SQLite text and the value, so later coercions can convert the value directly.
  static Sql constant(const Value& v, const SqlType& type) {
    Sql s;
    s.text = literalSql(v);
    s.type = type;
    s.literal = true;
    s.value = v;
    return s;
  }

  // Brings two operands of a comparison to one type as the server's type precedence does (datetime over
  // numbers over text). Returns true when both are text, compared under the case-insensitive collation.
  bool coerce(Sql& a, Sql& b) {
    // Literals are converted now, so a malformed date fails at translation, before any row is
    // read. Other operands are wrapped in tsql_datetime and converted row by row. NULL-typed
    // operands stay as they are.
    auto toDateTime = [](Sql& x) {
      if (x.type.base == SqlType::DateTime || x.type.base == SqlType::Null) return;
      if (x.literal)
        x = constant(convertTo(x.value, SqlType::of(SqlType::DateTime)), SqlType::of(SqlType::DateTime));
      else
        x.text = "tsql_datetime(" + x.text + ")", x.type = SqlType::of(SqlType::DateTime);
    };
    // Text meeting a number becomes that number's type (an integer type, or a float for decimals).
    auto toNumber = [](Sql& x, const SqlType& other) {
      // The text side takes the integer type of the other operand (bit counts as int) or float for
      // any other number. '5' = IntCol folds to the constant 5. A text column compared with a
      // decimal becomes tsql_number(col, <float>).
      if (!x.type.isText()) return;
      const bool integer = other.isInteger();
      SqlType t =
          integer ? SqlType::of(other.base == SqlType::Bit ? SqlType::Int : other.base) : SqlType::of(SqlType::Float);
      if (x.literal) {
        x = constant(convertTo(x.value, t), t);
      } else {
        x.text = "tsql_number(" + x.text + ", " + quoteText(t.name()) + ")";
        x.type = t;
      }
    };
    // Datetime on either side wins and the pair never counts as text, so no collation is added.
    // Datetime values are text in a fixed layout (see YEAR below), so SQLite's plain comparison
    // orders them by time.
    if (a.type.base == SqlType::DateTime || b.type.base == SqlType::DateTime) {
      toDateTime(a);
      toDateTime(b);
      return false;
    }
    if (a.type.isNumeric() && b.type.isText())
      toNumber(b, a.type);
    else if (b.type.isNumeric() && a.type.isText())
      toNumber(a, b.type);
    // True means the caller adds COLLATE TSQL: case-insensitive, Czech order, trailing blanks
    // ignored.
    return a.type.isText() && b.type.isText();
  }

  Sql comparison(const Expr& e) {
    const Expr& l = *e.args[0];
    const Expr& r = *e.args[1];
    auto isNullLiteral = [](const Expr& x) { return x.kind == Expr::Literal && x.literal.kind == Value::Null; };
    // Applies only to a literal NULL with = or <>. Comparing with any other NULL-valued expression
    // follows SQLite's NULL rules, which give no match.
    if (!sc_.options->ansiNulls && (e.op == "=" || e.op == "<>") && (isNullLiteral(l) || isNullLiteral(r))) {
      // Without ANSI null comparison "= NULL" tests for NULL, as the canteen connection relies on.
      Sql x = scalar(isNullLiteral(l) ? r : l);
      return boolean("(" + x.text + (e.op == "=" ? " IS NULL)" : " IS NOT NULL)"), x.aggregate);
    }
    Sql a = scalar(l), b = scalar(r);
    bool text = coerce(a, b);
    // The right operand is parenthesised and the COLLATE goes after it. A COLLATE on either
    // operand sets the collation of a SQLite comparison.
    return boolean("(" + a.text + " " + e.op + " (" + b.text + ")" + (text ? " COLLATE TSQL" : "") + ")",
                   a.aggregate || b.aggregate);
  }

  // A column reference, alias or qualified name, checked and typed. written is the name as the
  // client typed it, used in error messages.
  Sql column(const Expr& e) {
    const std::string& name = e.names.back();
    std::string written;
    for (const auto& p : e.names) written += (written.empty() ? "" : ".") + p;
    // A one-part name in ORDER BY first matches select-list aliases. The quoted alias is left for
    // SQLite to resolve to the result column.
    if (sc_.clause == Clause::OrderBy && e.names.size() == 1)
      for (const auto& [alias, type] : sc_.selectAliases)
        if (sameName(alias, name)) {  // ORDER BY names a select-list alias before a column
          Sql s;
          s.text = quoteName(alias);
          s.type = type;
          return s;
        }
    // TOP, INSERT values, IF and PRINT translate with Clause::Values, where any column name raises
    // error 128.
    if (sc_.clause == Clause::Values)
      throw SqlError(128, 15, 1,
                     "The name \"" + written +
                         "\" is not permitted in this context. Valid expressions are "
                         "constants, constant expressions, and (in some contexts) variables. Column names "
                         "are not permitted.");
    // With an alias, only "alias.col" binds. Without one, "T.col", "S.T.col" and "D.S.T.col" must
    // match the table name, schema and database name, each compared ignoring ASCII case.
    if (e.names.size() > 1) {
      std::vector<std::string> q(e.names.begin(), e.names.end() - 1);
      bool bound = false;
      if (sc_.table) {
        if (!sc_.alias.empty())
          bound = q.size() == 1 && sameName(q[0], sc_.alias);
        else
          bound = sameName(q.back(), sc_.table->name) &&
                  (q.size() < 2 || sameName(q[q.size() - 2], sc_.table->schema)) &&
                  (q.size() < 3 || sameName(q[0], sc_.db->name()));
      }
      if (!bound) throw SqlError(4104, 16, 1, "The multi-part identifier \"" + written + "\" could not be bound.");
    }
    // Without a FROM table every column is unknown, so this raises 207.
    int index = sc_.table ? sc_.table->find(name) : -1;
    if (index < 0) throw SqlError(207, 16, 1, "Invalid column name '" + name + "'.");
    // In a grouped query, a bare column in the select list, HAVING or ORDER BY must be a GROUP BY
    // column or sit inside an aggregate. The error number depends on the clause.
    if (sc_.grouped && sc_.checkGrouping && !sc_.inAggregate && !sc_.groupColumns.count(index) &&
        (sc_.clause == Clause::Select || sc_.clause == Clause::Having || sc_.clause == Clause::OrderBy)) {
      const std::string full = sc_.table->schema + "." + sc_.table->name + "." + sc_.table->columns[size_t(index)].name;
      if (sc_.clause == Clause::OrderBy)
        throw SqlError(8127, 16, 1,
                       "Column \"" + full +
                           "\" is invalid in the ORDER BY clause because it is not "
                           "contained in either an aggregate function or the GROUP BY clause.");
      throw SqlError(sc_.clause == Clause::Having ? 8121 : 8120, 16, 1,
                     "Column '" + full + "' is invalid in the " +
                         (sc_.clause == Clause::Having ? "HAVING clause" : "select list") +
                         " because it is not contained in either an aggregate function or the GROUP BY clause.");
    }
    Sql s;
    // Names are quoted, so columns named like SQL keywords still work.
    s.text = quoteName(sc_.table->columns[size_t(index)].name);
    s.type = sc_.table->columns[size_t(index)].type;
    s.column = index;
    return s;
  }

  Sql literal(const Expr& e) {
    const Value& v = e.literal;
    SqlType t;
    switch (v.kind) {
      case Value::Null:
        t = SqlType::of(SqlType::Null);
        break;
      case Value::Integer:
        // A whole number is int when it fits in 32 bits and bigint otherwise: 2147483648 is
        // bigint.
        t = SqlType::of(v.i >= INT32_MIN && v.i <= INT32_MAX ? SqlType::Int : SqlType::BigInt);
        break;
      case Value::Real: {
        // Precision and scale come from the written digits. "12.50" has scale 2 and 4 digits,
        // giving decimal(4,2). ".5" gives decimal(1,1). Any exponent makes it float.
        const std::string& w = e.literalText;
        if (w.find_first_of("eE") != std::string::npos) {
          t = SqlType::of(SqlType::Float);
        } else {
          size_t dot = w.find('.');
          int scale = dot == std::string::npos ? 0 : int(w.size() - dot - 1);
          int digits = 0;
          for (char c : w) digits += std::isdigit(uint8_t(c)) ? 1 : 0;
          t.base = SqlType::Decimal;
          t.scale = scale;
          t.precision = std::max(std::min(digits, 38), std::max(scale, 1));
        }
        break;
      }
      case Value::Text:
        // The length is counted in characters, not UTF-8 bytes. '' still gets varchar(1).
        t = SqlType::varchar(std::max<int>(1, int(textCodec::charCount(v.s))));
        break;
    }
    return constant(v, t);
  }

  Sql function(const Expr& e) {
    const std::string& f = e.op;
    // A non-empty names list is the star form that count turns into count(*). For any other
    // function it counts as a wrong argument list.
    auto argCount = [&](size_t n) {
      if (e.args.size() != n || !e.names.empty())
        throw SqlError(174, 15, 1, "The " + f + " function requires " + std::to_string(n) + " argument(s).");
    };
    if (isAggregateName(f)) {
      // Aggregates are allowed only in the select list, HAVING and ORDER BY, so WHERE, GROUP BY,
      // SET and VALUES raise error 147.
      if (sc_.clause != Clause::Select && sc_.clause != Clause::Having && sc_.clause != Clause::OrderBy)
        throw SqlError(147, 15, 1,
                       "An aggregate may not appear in the WHERE clause unless it is in a subquery "
                       "contained in a HAVING clause or a select list, and the column being "
                       "aggregated is an outer reference.");
      if (sc_.inAggregate)
        throw SqlError(130, 16, 1,
                       "Cannot perform an aggregate function on an expression containing an "
                       "aggregate or a subquery.");
      Sql s;
      s.aggregate = true;
      if ((f == "count" || f == "count_big") && e.names.size() == 1) {
        s.text = "count(*)";
        s.type = SqlType::of(f == "count" ? SqlType::Int : SqlType::BigInt);
        return s;
      }
      argCount(1);
      // inAggregate is reset on every path, failures included, so the next expression is checked
      // normally.
      sc_.inAggregate = true;
      Sql a;
      try {
        a = scalar(*e.args[0]);
      } catch (...) {
        sc_.inAggregate = false;
        throw;
      }
      sc_.inAggregate = false;
      const std::string d = e.distinct ? "DISTINCT " : "";
      if (f == "count" || f == "count_big") {
        s.text = "count(" + d + a.text + ")";
        s.type = SqlType::of(f == "count" ? SqlType::Int : SqlType::BigInt);
      } else if (f == "max" || f == "min") {
        // MIN and MAX over text use the TSQL collation, so 'b' and 'B' count as equal and the
        // Czech letter order applies.
        s.text = f + "(" + d + a.text + (a.type.isText() ? " COLLATE TSQL" : "") + ")";
        s.type = a.type;
      } else {
        if (a.type.isText() || a.type.base == SqlType::DateTime)
          throw SqlError(8117, 16, 1, "Operand data type " + a.type.name() + " is invalid for " + f + " operator.");
        s.type = a.type;
        // Decimal SUM and AVG widen to precision 38, and AVG keeps at least 6 decimals: AVG over
        // decimal(5,2) is decimal(38,6). Integer inputs sum as int, or bigint for bigint.
        if (a.type.base == SqlType::Decimal) {
          s.type.precision = 38;
          if (f == "avg") s.type.scale = std::max(6, a.type.scale);
        } else if (a.type.isInteger()) {
          s.type = SqlType::of(a.type.base == SqlType::BigInt ? SqlType::BigInt : SqlType::Int);
        }
        // SQLite's avg returns a real, so integer AVG is cast back. The cast truncates toward
        // zero: the average of 1 and 2 is 1.
        if (f == "sum")
          s.text = "sum(" + d + a.text + ")";
        else if (a.type.isInteger())
          s.text = "CAST(avg(" + d + a.text + ") AS INTEGER)";
        else
          s.text = "avg(" + d + a.text + ")";
      }
      return s;
    }
    static const char* const known[] = {"getdate", "sysdatetime", "space", "char",  "isnull", "coalesce",
                                        "upper",   "lower",       "ltrim", "rtrim", "len",    "substring",
                                        "abs",     "db_name",     "year",  "month", "day"};
    // Names not handled here are split in two: built-in names on the list below get a "does not
    // support" error (50000), every other name gets error 195.
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return f == k; })) {
      static const char* const builtIn[] = {
          "dateadd",     "datediff",  "datepart", "datename",   "eomonth",        "getutcdate",    "isdate",
          "isnumeric",   "replace",   "left",     "right",      "charindex",      "patindex",      "str",
          "round",       "floor",     "ceiling",  "power",      "sqrt",           "newid",         "object_id",
          "iif",         "choose",    "concat",   "format",     "trim",           "replicate",     "reverse",
          "stuff",       "ascii",     "nchar",    "unicode",    "quotename",      "nullif",        "try_convert",
          "try_cast",    "parse",     "sign",     "datalength", "scope_identity", "ident_current", "user_name",
          "suser_sname", "host_name", "app_name"};
      if (std::any_of(std::begin(builtIn), std::end(builtIn), [&](const char* k) { return f == k; }))
        throw SqlError(50000, 16, 1, "tds-test-server does not support the built-in function '" + f + "'.");
      throw SqlError(195, 15, 10, "'" + f + "' is not a recognized built-in function name.");
    }
    std::vector<Sql> a;
    // Arguments are translated before the argument count is checked, so an error inside an
    // argument is reported first.
    for (const auto& arg : e.args) a.push_back(scalar(*arg));
    bool agg = std::any_of(a.begin(), a.end(), [](const Sql& x) { return x.aggregate; });
    Sql s;
    s.aggregate = agg;
    if (f == "getdate" || f == "sysdatetime") {
      argCount(0);
      // Folded to the statement's timestamp with type datetime, so no function runs in SQLite.
      return constant(Value::text(sc_.now), SqlType::of(SqlType::DateTime));
    }
    if (f == "space") {
      argCount(1);
      s.text = "tsql_space(" + a[0].text + ")";
      s.type = SqlType::varchar(8000);
      return s;
    }
    if (f == "char") {
      argCount(1);
      s.text = "tsql_char(" + a[0].text + ")";
      s.type.base = SqlType::Char;
      s.type.length = 1;
      return s;
    }
    if (f == "isnull") {
      argCount(2);
      Sql x = a[0], y = a[1];
      // ISNULL(datetime, 'text literal') converts the literal now, so both branches yield datetime
      // text. The result type is the first argument's, or the second's when the first is a bare
      // NULL.
      if (x.type.base == SqlType::DateTime && y.type.isText() && y.literal)
        y = constant(convertTo(y.value, x.type), x.type);
      s.text = "ifnull(" + x.text + ", " + y.text + ")";
      s.type = x.type.base == SqlType::Null ? y.type : x.type;
      return s;
    }
    if (f == "coalesce") {
      // COALESCE with no arguments reuses the count error, reporting 2.
      if (a.empty()) argCount(2);
      s.text = "coalesce(";
      for (size_t k = 0; k < a.size(); ++k) {
        s.text += (k ? ", " : "") + a[k].text;
        // The first argument type that replaces a still-Null result type decides the type of the
        // whole call.
        if (s.type.base == SqlType::Null) s.type = a[k].type;
      }
      s.text += ")";
      return s;
    }
    if (f == "upper" || f == "lower") {
      argCount(1);
      s.text = "tsql_" + f + "(" + a[0].text + ")";
      // A text argument keeps its declared length. A non-text argument is typed varchar(30).
      s.type = a[0].type.isText() ? SqlType::varchar(a[0].type.length) : SqlType::varchar(30);
      return s;
    }
    if (f == "ltrim" || f == "rtrim") {
      argCount(1);
      // SQLite's two-argument ltrim and rtrim strip only blanks here, not tabs or line breaks.
      s.text = f + "(" + a[0].text + ", ' ')";
      s.type = a[0].type.isText() ? SqlType::varchar(a[0].type.length) : SqlType::varchar(30);
      return s;
    }
    if (f == "len") {
      argCount(1);
      // LEN ignores trailing blanks and counts characters: LEN('ab  ') = 2.
      s.text = "length(rtrim(" + a[0].text + ", ' '))";
      s.type = SqlType::of(SqlType::Int);
      return s;
    }
    if (f == "substring") {
      argCount(3);
      // Start and length are handed to SQLite's substr as given.
      s.text = "substr(" + a[0].text + ", " + a[1].text + ", " + a[2].text + ")";
      s.type = a[0].type.isText() ? SqlType::varchar(a[0].type.length) : SqlType::varchar(8000);
      return s;
    }
    if (f == "abs") {
      argCount(1);
      s.text = "abs(" + a[0].text + ")";
      s.type = a[0].type;
      return s;
    }
    if (f == "year" || f == "month" || f == "day") {
      argCount(1);
      // A text literal is converted to datetime now. Other non-datetime operands are converted row
      // by row through tsql_datetime.
      Sql x = a[0];
      if (x.type.isText() && x.literal)
        x = constant(convertTo(x.value, SqlType::of(SqlType::DateTime)), SqlType::of(SqlType::DateTime));
      else if (x.type.base != SqlType::DateTime && x.type.base != SqlType::Null)
        x.text = "tsql_datetime(" + x.text + ")";
      // The part is cut from the datetime text by position: characters 1-4 are the year, 6-7 the
      // month, 9-10 the day. '2015-11-30' gives YEAR 2015, MONTH 11, DAY 30.
      const char* part = f == "year" ? "1, 4" : f == "month" ? "6, 2" : "9, 2";
      s.text = "CAST(substr(" + x.text + ", " + part + ") AS INTEGER)";
      s.type = SqlType::of(SqlType::Int);
      return s;
    }
    if (f == "db_name") {
      argCount(0);
      return constant(Value::text(sc_.db->name()), SqlType::varchar(128));
    }
    // Reached only by a name on the known list that has no branch above.
    throw SqlError(195, 15, 10, "'" + f + "' is not a recognized built-in function name.");
  }

  Sql arithmetic(const Expr& e) {
    Sql a = scalar(*e.args[0]), b = scalar(*e.args[1]);
    Sql s;
    s.aggregate = a.aggregate || b.aggregate;
    auto textual = [](const Sql& x) { return x.type.isText() || x.type.base == SqlType::Null; };
    // + means concatenation when both sides are text or NULL and at least one is text. The length
    // is the sum, within 1..8000: varchar(3) + varchar(4) gives varchar(7).
    if (e.op == "+" && textual(a) && textual(b) && (a.type.isText() || b.type.isText())) {
      s.text = "(" + a.text + " || " + b.text + ")";
      s.type = SqlType::varchar(std::min(8000, std::max(1, a.type.length + b.type.length)));
      return s;
    }
    if (a.type.base == SqlType::DateTime || b.type.base == SqlType::DateTime)
      throw SqlError(8117, 16, 1,
                     "Operand data type datetime is invalid for " +
                         std::string(e.op == "+"   ? "add"
                                     : e.op == "-" ? "subtract"
                                     : e.op == "*" ? "multiply"
                                     : e.op == "/" ? "divide"
                                                   : "modulo") +
                         " operator.");
    // A text operand in arithmetic counts as int: literals are converted now, anything else row by
    // row through tsql_number.
    auto number = [](Sql& x) {
      if (!x.type.isText()) return;
      if (x.literal) {
        x = constant(convertTo(x.value, SqlType::of(SqlType::Int)), SqlType::of(SqlType::Int));
      } else {
        x.text = "tsql_number(" + x.text + ", 'int')";
        x.type = SqlType::of(SqlType::Int);
      }
    };
    number(a);
    number(b);
    // Float wins over decimal, and decimal wins over integers. For decimals, * adds the scales
    // (capped at 38), / keeps at least 6, and + or - take the larger. decimal(5,2) * decimal(4,1)
    // gives scale 3, decimal(5,2) / int gives scale 6.
    if (a.type.base == SqlType::Float || b.type.base == SqlType::Float) {
      s.type = SqlType::of(SqlType::Float);
    } else if (a.type.base == SqlType::Decimal || b.type.base == SqlType::Decimal) {
      s.type.base = SqlType::Decimal;
      s.type.precision = 38;
      int sa = a.type.base == SqlType::Decimal ? a.type.scale : 0,
          sb = b.type.base == SqlType::Decimal ? b.type.scale : 0;
      s.type.scale = e.op == "*" ? std::min(38, sa + sb) : e.op == "/" ? std::max(6, sa + 1) : std::max(sa, sb);
    } else {
      s.type = SqlType::of(a.type.base == SqlType::BigInt || b.type.base == SqlType::BigInt ? SqlType::BigInt
                                                                                            : SqlType::Int);
    }
    const bool integer = s.type.isInteger();
    // / and % go through functions so division by zero raises 8134. The integer flag makes int /
    // int truncate: 7/2 = 3.
    if (e.op == "/")
      s.text = "tsql_div(" + a.text + ", " + b.text + (integer ? ", 1)" : ", 0)");
    else if (e.op == "%")
      s.text = "tsql_mod(" + a.text + ", " + b.text + ")";
    else
      s.text = "(" + a.text + " " + e.op + " " + b.text + ")";
    return s;
  }

  Sql scalarInner(const Expr& e) {
    switch (e.kind) {
      case Expr::Literal:
        return literal(e);
      case Expr::ColumnRef:
        return column(e);
      case Expr::Variable: {
        const std::string& v = e.names[0];
        // The @@ values are read from the session when the statement is translated. @@error is
        // always 0.
        if (v == "@@trancount") return constant(Value::integer(sc_.options->trancount), SqlType::of(SqlType::Int));
        if (v == "@@error") return constant(Value::integer(0), SqlType::of(SqlType::Int));
        if (v == "@@rowcount") return constant(Value::integer(sc_.options->rowcount), SqlType::of(SqlType::Int));
        if (v == "@@spid") return constant(Value::integer(sc_.options->spid), SqlType::of(SqlType::SmallInt));
        if (v == "@@version")
          return constant(Value::text("tds-test-server (SQLite " + std::string(sqlite3_libversion()) + ")"),
                          SqlType::varchar(300));
        // Any other @ name is reported as undeclared.
        throw SqlError(137, 15, 2, "Must declare the scalar variable \"" + v + "\".");
      }
      case Expr::Unary: {
        // NOT in a value position falls through to the syntax error below.
        if (e.op == "NOT") break;
        Sql a = scalar(*e.args[0]);
        if (a.type.isText() || a.type.base == SqlType::DateTime)
          throw SqlError(8117, 16, 1, "Operand data type " + a.type.name() + " is invalid for minus operator.");
        // The result is no longer the plain constant or column, so both flags are cleared. -5 is
        // computed by SQLite, not folded.
        a.text = "(" + e.op + a.text + ")";
        a.literal = false;
        a.column = -1;
        return a;
      }
      case Expr::Binary:
        if (e.op == "+" || e.op == "-" || e.op == "*" || e.op == "/" || e.op == "%") return arithmetic(e);
        break;
      case Expr::Function:
        return function(e);
      case Expr::Cast: {
        Sql a = scalar(*e.args[0]);
        // CONVERT's style comes from literalText. CAST has none and uses 0. The datetime flag lets
        // fnConv format a datetime before converting it to text.
        int style = e.literalText.empty() ? 0 : std::atoi(e.literalText.c_str());
        const bool fromDateTime = a.type.base == SqlType::DateTime;
        Sql s;
        s.aggregate = a.aggregate;
        s.type = e.castType;
        s.text = "tsql_conv(" + a.text + ", " + quoteText(e.castType.name()) + ", " + (fromDateTime ? "1" : "0") +
                 ", " + std::to_string(style) + ")";
        return s;
      }
      default:
        break;
    }
    // A condition where a value belongs.
    throw syntaxError(e.op.empty() ? "=" : e.op);
  }
};

}  // namespace

// ---- Catalog ------------------------------------------------------------------------------------------------

int TableInfo::find(const std::string& column) const {
  // First match ignoring ASCII case, -1 when absent.
  for (size_t k = 0; k < columns.size(); ++k)
    if (sameName(columns[k].name, column)) return int(k);
  return -1;
}

Database::Database(const std::string& path, std::string name) : name_(std::move(name)) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
    throw std::runtime_error("cannot open " + path + ": " + sqlite3_errmsg(db_));
  // Waits up to 5000 ms when another connection to the same file holds a lock, instead of failing
  // at once.
  sqlite3_busy_timeout(db_, 5000);
  // A name SQLite cannot resolve must fail, not turn into a string.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Durability across crashes is not needed for test data; speed is. One file holds everything, so a copy of
  // it taken while the server is stopped is the whole database.
  execSql(db_,
          "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536;"
          "CREATE TABLE IF NOT EXISTS __schemas (name TEXT PRIMARY KEY)");
  // Text columns are declared COLLATE TSQL by CREATE TABLE, so this collation must be registered
  // before those tables are queried.
  sqlite3_create_collation(db_, "TSQL", SQLITE_UTF8, nullptr, tsqlCollation);
  // Marked deterministic: equal arguments always give equal results.
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  // tsql_conv takes 2, 4 or 5 arguments, and fnConv reads argc to know which ones were passed.
  sqlite3_create_function(db_, "tsql_conv", 2, det, nullptr, fnConv, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_conv", 4, det, nullptr, fnConv, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_conv", 5, det, nullptr, fnConv, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_datetime", 1, det, nullptr, fnDateTime, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_number", 2, det, nullptr, fnNumber, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_div", 3, det, nullptr, fnDiv, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_mod", 2, det, nullptr, fnMod, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_space", 1, det, nullptr, fnSpace, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_char", 1, det, nullptr, fnChar, nullptr, nullptr);
  // Replaces SQLite's own LIKE operator for this connection with fnLike.
  sqlite3_create_function(db_, "like", 2, det, nullptr, fnLike, nullptr, nullptr);
  // Only the pointer matters: non-null user data tells fnCase to upper-case.
  static int upperFlag = 1;
  sqlite3_create_function(db_, "tsql_upper", 1, det, &upperFlag, fnCase, nullptr, nullptr);
  sqlite3_create_function(db_, "tsql_lower", 1, det, nullptr, fnCase, nullptr, nullptr);

  loadCatalog();
}

// Rebuilds the whole cache from SQLite. It runs at open and again after a rollback, which may have
// undone CREATE or DROP TABLE.
void Database::loadCatalog() {
  schemas_.clear();
  tables_.clear();
  {
    Stmt s(db_, "SELECT name FROM __schemas");
    while (sqlite3_step(s.s) == SQLITE_ROW)
      schemas_.insert(lower(reinterpret_cast<const char*>(sqlite3_column_text(s.s, 0))));
  }
  std::vector<std::string> names;
  {
    // User tables are the SQLite tables whose name contains a dot ("schema.name"), which leaves
    // out __schemas. The pattern goes through fnLike, and since it has no letters, case folding
    // makes no difference.
    Stmt s(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%.%'");
    while (sqlite3_step(s.s) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.s, 0)));
  }
  for (const auto& n : names) loadTable(n);
}

Database::~Database() { sqlite3_close(db_); }

// The key is lowercased like the stored keys, so the lookup ignores ASCII case. The pointer points
// into the cache.
const TableInfo* Database::table(const std::string& schema, const std::string& name) const {
  auto it = tables_.find(lower(schema + "." + name));
  return it == tables_.end() ? nullptr : &it->second;
}

// dbo always exists. Other schemas must be in the cache.
bool Database::hasSchema(const std::string& schema) const {
  return sameName(schema, "dbo") || schemas_.count(lower(schema)) > 0;
}

// The caller checks for duplicates with hasSchema first. The row is written before the cache is
// updated, so a failed insert leaves the cache unchanged.
void Database::addSchema(const std::string& schema) {
  execSql(db_, "INSERT INTO __schemas VALUES (" + quoteText(schema) + ")");
  schemas_.insert(lower(schema));
}

// The name is split at its first dot: "dbo.A.B" is schema "dbo", table "A.B".
void Database::loadTable(const std::string& sqlName) {
  TableInfo t;
  t.sqlName = sqlName;
  t.schema = sqlName.substr(0, sqlName.find('.'));
  t.name = sqlName.substr(sqlName.find('.') + 1);
  Stmt s(db_, "PRAGMA table_info(" + quoteName(sqlName) + ")");
  // table_info columns 1, 2, 3 and 5 are name, declared type, notnull and pk. The declared type is
  // the text SqlType::name() produced at CREATE TABLE, without the COLLATE clause, so parse()
  // reads it back.
  while (sqlite3_step(s.s) == SQLITE_ROW) {
    ColumnDef c;
    c.name = reinterpret_cast<const char*>(sqlite3_column_text(s.s, 1));
    c.type = SqlType::parse(reinterpret_cast<const char*>(sqlite3_column_text(s.s, 2)));
    c.notNull = sqlite3_column_int(s.s, 3) != 0;
    c.primaryKey = sqlite3_column_int(s.s, 5) != 0;
    t.columns.push_back(c);
  }
  // Replaces any cached entry of the same name.
  tables_[lower(sqlName)] = std::move(t);
}

// Drops in SQLite first, so a failed drop leaves the cache unchanged.
void Database::dropTable(const std::string& sqlName) {
  execSql(db_, "DROP TABLE " + quoteName(sqlName));
  tables_.erase(lower(sqlName));
}

// ---- Statements ---------------------------------------------------------------------------------------------

namespace {

// A table name after the database part was checked, with dbo filled in for a missing schema.
struct ResolvedName {
  std::string schema, name;
};

// "T" means dbo.T, "S.T" means S.T, and "D.S.T" needs D to be the served database (error 208
// otherwise). Neither schema nor table is checked here.
ResolvedName resolve(const Database& db, const ObjectName& n) {
  ResolvedName r;
  r.name = n.parts.back();
  r.schema = n.parts.size() >= 2 ? n.parts[n.parts.size() - 2] : "dbo";
  if (n.parts.size() == 3 && !sameName(n.parts[0], db.name()))
    throw SqlError(208, 16, 1, "Invalid object name '" + n.written + "'.");
  return r;
}

// Fails with 208 for an unknown table. The reference points into the catalog cache.
const TableInfo& existingTable(const Database& db, const ObjectName& n) {
  ResolvedName r = resolve(db, n);
  const TableInfo* t = db.table(r.schema, r.name);
  if (!t) throw SqlError(208, 16, 1, "Invalid object name '" + n.written + "'.");
  return *t;
}

// Runs a translated SELECT and collects its rows.
void collectRows(sqlite3* db, const std::string& sql, StatementResult& r) {
  // Errors are reported without a table, so only TSQL| messages get their own error numbers.
  Stmt s(db, sql);
  const int n = sqlite3_column_count(s.s);
  int rc;
  while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) {
    std::vector<Value> row;
    row.reserve(size_t(n));
    for (int i = 0; i < n; ++i) row.push_back(columnValue(s.s, i));
    r.rows.push_back(std::move(row));
  }
  // A step that ends other than with DONE, for example a tsql_conv error on some row, discards the
  // statement's result.
  if (rc != SQLITE_DONE) throw sqliteError(db);
}

// Literals are returned without touching SQLite. Everything else runs as a one-row "SELECT
// <expr>".
Value evaluate(sqlite3* db, const Sql& e) {
  if (e.literal) return e.value;
  Stmt s(db, "SELECT " + e.text);
  int rc = sqlite3_step(s.s);
  if (rc != SQLITE_ROW) throw sqliteError(db);
  return columnValue(s.s, 0);
}

// A value for a column of the given type: CONVERT rules, with a decimal literal keeping its written digits
// when it becomes text.
Value assignable(const Sql& e, const Value& v, const SqlType& type) {
  // A datetime going into a text column is first written in style 0, so the column gets "Nov 30
  // 2015 12:00AM" and not the stored layout.
  if (type.isText() && e.type.base == SqlType::DateTime && v.kind == Value::Text)
    return convertTo(Value::text(dateTimeText(v.s, 0)), type, true);
  return convertTo(v, type, true);
}

}  // namespace

// Whitespace around GO is allowed and case is ignored. Every other line, blank lines included, is
// kept with its newline. The GO line belongs to no batch.
std::vector<std::string> splitBatches(const std::string& script) {
  std::vector<std::string> out;
  std::string current;
  size_t pos = 0;
  // The <= also visits the empty text after a trailing newline. The break below ends the loop at
  // the last line.
  while (pos <= script.size()) {
    size_t eol = script.find('\n', pos);
    std::string line = script.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    std::string trimmed = line;
    while (!trimmed.empty() && std::isspace(uint8_t(trimmed.back()))) trimmed.pop_back();
    while (!trimmed.empty() && std::isspace(uint8_t(trimmed.front()))) trimmed.erase(0, 1);
    if (sameName(trimmed, "go")) {
      out.push_back(current);
      current.clear();
    } else {
      current += line;
      // The last line keeps no newline when the script has none at its end.
      if (eol != std::string::npos) current += "\n";
    }
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  // Text after the last GO, or the whole script if it has no GO. Batches holding only whitespace
  // are dropped below, so "GO\nGO" gives none.
  out.push_back(current);
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](const std::string& b) { return b.find_first_not_of(" \t\r\n") == std::string::npos; }),
            out.end());
  return out;
}

// Accepts a name or an alias ("Czech"). On no match, language is left unchanged and the result is
// false.
bool findLanguage(const std::string& nameOrAlias, Language& language) {
  static const struct {
    const char* name;
    const char* alias;
    const char* dateFormat;
  } known[] = {{"us_english", "English", "mdy"}, {"čeština", "Czech", "dmy"}};
  for (const auto& k : known) {
    // The name's "č" has no ASCII case; "Čeština" is the same name.
    if (sameName(nameOrAlias, k.name) || sameName(nameOrAlias, k.alias) ||
        (std::string(k.name) == "čeština" && nameOrAlias == "Čeština")) {
      language = {k.name, k.dateFormat};
      return true;
    }
  }
  return false;
}

// An open transaction still holds the database mutex, so ending a session rolls it back and
// releases the lock.
Session::~Session() { rollbackTransaction(); }

// Tries every 50 ms so that a cancel request set while waiting can end the wait. The mutex is
// recursive, so a session already in a transaction gets it again at once.
void Session::lockDatabase() {
  while (!db_.mutex().try_lock_for(std::chrono::milliseconds(50)))
    if (cancelled && cancelled()) throw BatchCancelled();
  // A client that gave up while the statement waited must not have it run now.
  if (cancelled && cancelled()) {
    db_.mutex().unlock();
    throw BatchCancelled();
  }
}

// trancount > 0 means this session locked the mutex at BEGIN TRAN. That lock is released after
// SQLite rolls back.
void Session::rollbackTransaction() {
  if (options.trancount == 0) return;
  sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  try {
    // A reload failure is only logged, so this also works from the destructor. The cache may then
    // differ from the file.
    db_.loadCatalog();  // tables created or dropped in the transaction
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tds-test-server: catalog not reloaded after rollback: %s\n", e.what());
  }
  options.trancount = 0;
  db_.mutex().unlock();
}

// The whole batch is parsed first, so a syntax error anywhere runs none of it. Statements then run
// in order.
void Session::execute(const std::string& sql, const std::function<void(StatementResult&)>& onResult,
                      const std::function<void(const SqlError&)>& onStatementError) {
  std::vector<StatementPtr> statements = parseBatch(sql, options.quotedIdentifier);
  for (auto& s : statements) {
    try {
      run(*s, onResult);
    } catch (SqlError& e) {
      // Errors without their own line get the line where the statement starts.
      if (e.line == 0) e.line = s->line;
      // With XACT_ABORT on, any error rolls back the open transaction and ends the batch.
      if (options.xactAbort) {
        rollbackTransaction();
        throw;
      }
      // Constraint errors (515, 2601, 2627, 8152) end only their statement when the caller passed
      // onStatementError, and the batch goes on. Any other error stops the batch and leaves an
      // open transaction open.
      const bool statementOnly = e.number == 515 || e.number == 2601 || e.number == 2627 || e.number == 8152;
      if (!statementOnly || !onStatementError) throw;
      options.rowcount = 0;
      onStatementError(e);
    }
  }
}

void Session::run(Statement& s, const std::function<void(StatementResult&)>& onResult) {
  // The session's settings as the value conversions of this statement read them.
  conversionRules().yearDayMonth = options.dateFormat == "dmy" || options.dateFormat == "ydm";
  conversionRules().ansiWarnings = options.ansiWarnings;
  StatementResult r;
  sqlite3* db = db_.handle();
  Scope scope;
  scope.db = &db_;
  scope.options = &options;
  scope.now = dateTime::now();

  switch (s.kind) {
    case Statement::Select: {
      // lockDatabase may throw before anything is locked. After it returns, the guard adopts the
      // lock and releases it when the case ends, by exception too.
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      if (s.hasFrom) {
        scope.table = &existingTable(db_, s.table);
        scope.alias = s.alias;
      }
      // GROUP BY, HAVING, or any aggregate in the select list or ORDER BY makes the query grouped,
      // as for SELECT COUNT(*) FROM T.
      bool grouped = !s.groupBy.empty() || (s.having != nullptr);
      for (const auto& item : s.items)
        if (item.expr && containsAggregate(*item.expr)) grouped = true;
      for (const auto& o : s.orderBy)
        if (containsAggregate(*o.expr)) grouped = true;
      Translator tr(scope);
      std::string groupSql;
      // GROUP BY is translated before grouped is set, so its items are not checked against
      // themselves, and groupColumns and groupTexts are complete before the select list.
      scope.clause = Clause::GroupBy;
      for (const auto& g : s.groupBy) {
        Sql x = tr.scalar(*g);
        if (x.aggregate)
          throw SqlError(144, 15, 1,
                         "Cannot use an aggregate or a subquery in an expression used for the group by "
                         "list of a GROUP BY clause.");
        if (x.column >= 0) scope.groupColumns.insert(x.column);
        scope.groupTexts.push_back(x.text);
        groupSql += (groupSql.empty() ? "" : ", ") + x.text + (x.type.isText() ? " COLLATE TSQL" : "");
      }
      scope.grouped = grouped;
      std::string where;
      if (s.where) {
        // WHERE is not a checked clause, and function() rejects aggregates there, so grouping does
        // not affect it.
        scope.clause = Clause::Where;
        where = tr.condition(*s.where).text;
      }
      scope.clause = Clause::Select;
      std::string list;
      r.hasColumns = true;
      for (const auto& item : s.items) {
        // * expands to every column in table order. In a grouped query every one of them must be a
        // GROUP BY column.
        if (!item.expr) {
          if (!scope.table) throw SqlError(263, 16, 1, "Must specify table to select from.");
          if (!item.starQualifier.empty() &&
              !sameName(item.starQualifier, scope.alias.empty() ? scope.table->name : scope.alias))
            throw SqlError(4104, 16, 1, "The multi-part identifier \"" + item.starQualifier + "\" could not be bound.");
          for (size_t k = 0; k < scope.table->columns.size(); ++k) {
            const ColumnDef& c = scope.table->columns[k];
            if (grouped && !scope.groupColumns.count(int(k)))
              throw SqlError(8120, 16, 1,
                             "Column '" + scope.table->schema + "." + scope.table->name + "." + c.name +
                                 "' is invalid in the select list because it is not "
                                 "contained in either an aggregate function or the GROUP BY clause.");
            list += (list.empty() ? "" : ", ") + quoteName(c.name);
            r.columns.push_back({c.name, c.type, !c.notNull});
          }
          continue;
        }
        Sql x = tr.scalar(*item.expr);
        list += (list.empty() ? "" : ", ") + x.text + (item.hasAlias ? " AS " + quoteName(item.name) : "");
        bool nullable = true;
        // Only a plain NOT NULL column or a COUNT is reported as non-nullable. Any other
        // expression counts as nullable.
        if (x.column >= 0 && scope.table->columns[size_t(x.column)].notNull) nullable = false;
        if (item.expr->kind == Expr::Function && (item.expr->op == "count" || item.expr->op == "count_big"))
          nullable = false;
        // A bare NULL has no type of its own and is described to the client as int.
        r.columns.push_back({item.name, x.type.base == SqlType::Null ? SqlType::of(SqlType::Int) : x.type, nullable});
        // Aliases are recorded as they are translated, but only ORDER BY looks them up, so select
        // items cannot refer to each other.
        if (item.hasAlias) scope.selectAliases.emplace_back(item.name, x.type);
      }
      std::string sql = std::string("SELECT ") + (s.distinct ? "DISTINCT " : "") + list;
      if (scope.table) sql += " FROM " + quoteName(scope.table->sqlName);
      if (!where.empty()) sql += " WHERE " + where;
      if (!groupSql.empty()) sql += " GROUP BY " + groupSql;
      if (s.having) {
        scope.clause = Clause::Having;
        sql += " HAVING " + tr.condition(*s.having).text;
      }
      if (!s.orderBy.empty()) {
        scope.clause = Clause::OrderBy;
        std::string order;
        for (const auto& o : s.orderBy) {
          Sql x = tr.scalar(*o.expr);
          order += (order.empty() ? "" : ", ") + x.text + (x.type.isText() ? " COLLATE TSQL" : "") +
                   (o.descending ? " DESC" : "");
        }
        sql += " ORDER BY " + order;
      }
      if (s.top) {
        // TOP becomes LIMIT and translates under Clause::Values, so column references raise 128.
        scope.clause = Clause::Values;
        Sql n = tr.scalar(*s.top);
        sql += " LIMIT " + n.text;
      }
      collectRows(db, sql, r);
      r.hasCount = true;
      // For SELECT, the count is the number of rows collected.
      r.count = int64_t(r.rows.size());
      r.curCmd = 0xC1;
      break;
    }
    case Statement::Insert: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      const TableInfo& t = existingTable(db_, s.table);
      std::vector<int> targets;
      if (s.columns.empty()) {
        // Without a column list, values go to every column in table order.
        for (size_t k = 0; k < t.columns.size(); ++k) targets.push_back(int(k));
      } else {
        for (const auto& c : s.columns) {
          int k = t.find(c);
          if (k < 0) throw SqlError(207, 16, 1, "Invalid column name '" + c + "'.");
          if (std::find(targets.begin(), targets.end(), k) != targets.end())
            throw SqlError(264, 16, 1,
                           "The column name '" + t.columns[size_t(k)].name +
                               "' is specified more than once in the SET clause or column list of "
                               "an INSERT. A column cannot be assigned more than one value in the "
                               "same clause. Modify the clause to make sure that a column is "
                               "updated only once. If this statement updates or inserts columns "
                               "into a view, column aliasing can conceal the duplication in your code.");
          targets.push_back(k);
        }
      }
      // Every row's value count is checked before anything is written: 213 without a column list,
      // 109 for fewer values, 110 for more.
      for (const auto& row : s.rows) {
        if (row.size() == targets.size()) continue;
        if (s.columns.empty())
          throw SqlError(213, 16, 1, "Column name or number of supplied values does not match table definition.");
        if (row.size() < targets.size())
          throw SqlError(109, 15, 1,
                         "There are more columns in the INSERT statement than values specified in the "
                         "VALUES clause. The number of values in the VALUES clause must match the "
                         "number of columns specified in the INSERT statement.");
        throw SqlError(110, 15, 1,
                       "There are fewer columns in the INSERT statement than values specified in the "
                       "VALUES clause. The number of values in the VALUES clause must match the number "
                       "of columns specified in the INSERT statement.");
      }
      std::string sql = "INSERT INTO " + quoteName(t.sqlName) + " (", marks;
      for (size_t k = 0; k < targets.size(); ++k) {
        sql += (k ? ", " : "") + quoteName(t.columns[size_t(targets[k])].name);
        marks += k ? ", ?" : "?";
      }
      sql += ") VALUES (" + marks + ")";
      // The whole statement is all rows or none; outside a transaction one commit however many rows.
      execSql(db, "SAVEPOINT tsql_insert");
      try {
        // Prepared once and stepped for each row, with reset in between. Constraint errors name
        // this table.
        Stmt ins(db, sql, &t);
        scope.clause = Clause::Values;
        Translator tr(scope);
        for (const auto& row : s.rows) {
          for (size_t k = 0; k < row.size(); ++k) {
            const Expr& e = *row[k];
            const SqlType& type = t.columns[size_t(targets[k])].type;
            Value v;
            // Literals are converted directly. A decimal literal going into a text column keeps
            // its written digits, so 1.50 stores '1.50' and not the real 1.5.
            if (e.kind == Expr::Literal) {
              v = e.literal;
              if (v.kind == Value::Real && type.isText()) v = Value::text(e.literalText);
              v = convertTo(v, type, true);
            } else {
              // Other expressions run one SELECT per value in SQLite, with the statement's fixed
              // time, before being converted for the column.
              Sql x = tr.scalar(e);
              v = assignable(x, evaluate(db, x), type);
            }
            bindValue(ins.s, int(k) + 1, v);
          }
          if (sqlite3_step(ins.s) != SQLITE_DONE) throw sqliteError(db, &t, "INSERT");
          sqlite3_reset(ins.s);
        }
        execSql(db, "RELEASE tsql_insert");
      } catch (...) {
        // Any failure undoes the rows already inserted by this statement, leaving a surrounding
        // transaction as it was.
        sqlite3_exec(db, "ROLLBACK TO tsql_insert; RELEASE tsql_insert", nullptr, nullptr, nullptr);
        throw;
      }
      r.hasCount = true;
      // The count is the number of VALUES rows, all of them inserted.
      r.count = int64_t(s.rows.size());
      r.curCmd = 0xC3;
      break;
    }
    case Statement::Update: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      const TableInfo& t = existingTable(db_, s.table);
      scope.table = &t;
      scope.clause = Clause::Set;
      Translator tr(scope);
      std::string sets;
      for (const auto& [name, expr] : s.assignments) {
        int k = t.find(name);
        if (k < 0) throw SqlError(207, 16, 1, "Invalid column name '" + name + "'.");
        const SqlType& type = t.columns[size_t(k)].type;
        Sql x = tr.scalar(*expr);
        if (x.aggregate)
          throw SqlError(157, 15, 1, "An aggregate may not appear in the set list of an UPDATE statement.");
        std::string value;
        // A literal is converted once and written into the SET text. Any other expression is
        // converted row by row with tsql_conv in assignment mode (5th argument 1).
        if (x.literal) {
          Value v = x.value;
          if (expr->kind == Expr::Literal && v.kind == Value::Real && type.isText()) v = Value::text(expr->literalText);
          value = literalSql(assignable(x, v, type));
        } else {
          value = "tsql_conv(" + x.text + ", " + quoteText(type.name()) + ", " +
                  (x.type.base == SqlType::DateTime ? "1" : "0") + ", 0, 1)";
        }
        sets += (sets.empty() ? "" : ", ") + quoteName(t.columns[size_t(k)].name) + " = " + value;
      }
      std::string sql = "UPDATE " + quoteName(t.sqlName) + " SET " + sets;
      if (s.where) {
        scope.clause = Clause::Where;
        sql += " WHERE " + tr.condition(*s.where).text;
      }
      Stmt st(db, sql, &t, "UPDATE");
      if (sqlite3_step(st.s) != SQLITE_DONE) throw sqliteError(db, &t, "UPDATE");
      r.hasCount = true;
      // Rows changed by this UPDATE, as SQLite counts them.
      r.count = sqlite3_changes(db);
      r.curCmd = 0xC5;
      break;
    }
    case Statement::Delete:
    case Statement::Truncate: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      const TableInfo& t = existingTable(db_, s.table);
      scope.table = &t;
      std::string sql = "DELETE FROM " + quoteName(t.sqlName);
      if (s.where) {
        scope.clause = Clause::Where;
        Translator tr(scope);
        sql += " WHERE " + tr.condition(*s.where).text;
      }
      Stmt st(db, sql);
      if (sqlite3_step(st.s) != SQLITE_DONE) throw sqliteError(db);
      // TRUNCATE runs as an unfiltered DELETE but reports no row count.
      r.hasCount = s.kind == Statement::Delete;
      r.count = sqlite3_changes(db);
      r.curCmd = 0xC4;
      break;
    }
    case Statement::CreateTable: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      ResolvedName n = resolve(db_, s.table);
      if (!db_.hasSchema(n.schema))
        throw SqlError(2760, 16, 1,
                       "The specified schema name \"" + n.schema +
                           "\" either does not exist or you do not have permission to use it.");
      if (db_.table(n.schema, n.name))
        throw SqlError(2714, 16, 6, "There is already an object named '" + n.name + "' in the database.");
      std::string cols, keys;
      for (size_t k = 0; k < s.columnDefs.size(); ++k) {
        const ColumnDef& c = s.columnDefs[k];
        for (size_t j = 0; j < k; ++j)
          if (sameName(s.columnDefs[j].name, c.name))
            throw SqlError(2705, 16, 3,
                           "Column names in each table must be unique. Column name '" + c.name + "' in table '" +
                               s.table.written + "' is specified more than once.");
        // Text columns get COLLATE TSQL, so the collation's rules apply to the primary key as
        // well: 'abc' and 'ABC ' are duplicate keys.
        cols += (k ? ", " : "") + quoteName(c.name) + " " + c.type.name() + (c.type.isText() ? " COLLATE TSQL" : "") +
                (c.notNull ? " NOT NULL" : "");
        if (c.primaryKey) keys += (keys.empty() ? "" : ", ") + quoteName(c.name);
      }
      // All key columns form one composite key, in declaration order.
      if (!keys.empty()) cols += ", PRIMARY KEY (" + keys + ")";
      const std::string sqlName = n.schema + "." + n.name;
      execSql(db, "CREATE TABLE " + quoteName(sqlName) + " (" + cols + ")");
      // The new table is read back into the cache at once, so later statements of the batch can
      // use it.
      db_.loadTable(sqlName);
      break;
    }
    case Statement::DropTable: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      // Names are dropped in order. An error at one name leaves the earlier drops done. IF EXISTS
      // skips missing names.
      for (const auto& name : s.dropTables) {
        ResolvedName n = resolve(db_, name);
        const TableInfo* t = db_.table(n.schema, n.name);
        if (!t) {
          if (s.ifExists) continue;
          throw SqlError(
              3701, 11, 5,
              "Cannot drop the table '" + name.written + "', because it does not exist or you do not have permission.");
        }
        db_.dropTable(t->sqlName);
      }
      break;
    }
    case Statement::CreateSchema: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      if (db_.hasSchema(s.name))
        throw SqlError(2714, 16, 6, "There is already an object named '" + s.name + "' in the database.");
      db_.addSchema(s.name);
      break;
    }
    case Statement::Use:
      // Only the database this server serves can be chosen. Success is reported to the client as
      // message 5701.
      if (!sameName(s.name, db_.name()))
        throw SqlError(911, 16, 1,
                       "Database '" + s.name + "' does not exist. Make sure that the name is entered correctly.");
      r.newDatabase = db_.name();
      r.messages.push_back({5701, 0, 1, "Changed database context to '" + db_.name() + "'.", s.line});
      break;
    case Statement::Set:
      for (const auto& [option, value] : s.options) {
        static const char* const accepted[] = {"textsize",
                                               "ansi_warnings",
                                               "ansi_padding",
                                               "ansi_null_dflt_on",
                                               "ansi_null_dflt_off",
                                               "arithabort",
                                               "arithignore",
                                               "cursor_close_on_commit",
                                               "numeric_roundabort",
                                               "ansi_defaults",
                                               "lock_timeout",
                                               "deadlock_priority",
                                               "datefirst",
                                               "transaction isolation level",
                                               "concat_null_yields_null",
                                               "implicit_transactions",
                                               "language",
                                               "dateformat",
                                               "rowcount",
                                               "fmtonly",
                                               "noexec",
                                               "parseonly"};
        const bool isBool = value == "on" || value == "off";
        // These four are stored in the session. quoted_identifier takes effect when the next batch
        // is parsed.
        if (option == "ansi_nulls" || option == "quoted_identifier" || option == "nocount" || option == "xact_abort") {
          if (!isBool) throw syntaxError(value);
          bool on = value == "on";
          (option == "ansi_nulls"   ? options.ansiNulls
           : option == "nocount"    ? options.nocount
           : option == "xact_abort" ? options.xactAbort
                                    : options.quotedIdentifier) = on;
          continue;
        }
        // Options on the accepted list that no branch below handles are accepted and have no
        // effect.
        if (std::find_if(std::begin(accepted), std::end(accepted), [&](const char* a) { return option == a; }) ==
            std::end(accepted))
          throw SqlError(195, 15, 1, "'" + option + "' is not a recognized SET option.");
        if (option == "ansi_warnings") {
          if (!isBool) throw syntaxError(value);
          options.ansiWarnings = value == "on";
          continue;
        }
        if (option == "language") {
          Language language;
          if (!findLanguage(value, language)) throw SqlError(2159, 16, 1, "Failed to set language to " + value + ".");
          // Changes the date order with the language: czech gives dmy. The client is told the new
          // name.
          options.language = language.name;
          options.dateFormat = language.dateFormat;
          r.newLanguage = language.name;
          r.messages.push_back({5703, 0, 1, "Changed language setting to " + language.name + ".", s.line});
          continue;
        }
        if (option == "dateformat") {
          if (value != "mdy" && value != "dmy" && value != "ymd" && value != "ydm" && value != "myd" && value != "dym")
            throw SqlError(2741, 16, 1, "SET DATEFORMAT date order '" + value + "' is invalid.");
          if (value == "myd" || value == "dym")
            throw SqlError(50000, 16, 1, "tds-test-server does not support SET dateformat " + value + ".");
          options.dateFormat = value;
          continue;
        }
        // Values the server cannot honour are refused with 50000 instead of being ignored.
        const bool unsupported = ((option == "implicit_transactions" || option == "fmtonly" || option == "noexec" ||
                                   option == "parseonly") &&
                                  value == "on") ||
                                 (option == "concat_null_yields_null" && value == "off") ||
                                 (option == "rowcount" && value != "0");
        if (unsupported)
          throw SqlError(50000, 16, 1, "tds-test-server does not support SET " + option + " " + value + ".");
      }
      break;
    case Statement::If: {
      bool truth;
      {
        // The lock is held only while the condition is evaluated. Each branch statement takes it
        // again in its own run.
        lockDatabase();
        std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
        scope.clause = Clause::Values;
        Translator tr(scope);
        Sql c = tr.condition(*s.condition);
        Stmt st(db, "SELECT CASE WHEN " + c.text + " THEN 1 ELSE 0 END");
        if (sqlite3_step(st.s) != SQLITE_ROW) throw sqliteError(db);
        truth = sqlite3_column_int(st.s, 0) != 0;
      }
      if (truth)
        run(*s.body[0], onResult);
      else if (s.body.size() > 1)
        run(*s.body[1], onResult);
      // IF and blocks report nothing themselves and leave @@ROWCOUNT as their last inner statement
      // set it.
      return;
    }
    case Statement::Block:
      for (auto& inner : s.body) run(*inner, onResult);
      return;
    case Statement::BeginTran:
      // Only the outermost BEGIN starts a SQLite transaction and keeps the mutex, so other
      // sessions wait until it ends. If BEGIN fails, the lock is released again.
      if (options.trancount == 0) {
        lockDatabase();  // held until the transaction ends
        try {
          execSql(db, "BEGIN");
        } catch (...) {
          db_.mutex().unlock();
          throw;
        }
      }
      ++options.trancount;
      break;
    case Statement::Commit:
      if (options.trancount == 0)
        throw SqlError(3902, 16, 1, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
      // Only the outermost COMMIT commits and releases the lock. Inner ones just lower the count.
      if (options.trancount == 1) {
        execSql(db, "COMMIT");
        options.trancount = 0;
        db_.mutex().unlock();
      } else {
        --options.trancount;
      }
      break;
    case Statement::Rollback:
      if (options.trancount == 0)
        throw SqlError(3903, 16, 1, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
      // ROLLBACK undoes the whole transaction at any nesting depth and sets the count to 0.
      rollbackTransaction();
      break;
    case Statement::Print: {
      lockDatabase();
      std::lock_guard<std::recursive_timed_mutex> lock(db_.mutex(), std::adopt_lock);
      scope.clause = Clause::Values;
      Translator tr(scope);
      Sql x = tr.scalar(*s.condition);
      // The value is computed first, then sent as an informational message (number 0) holding its
      // text.
      Value v = evaluate(db, x);
      r.messages.push_back({0, 0, 1, valueText(v), s.line});
      break;
    }
  }
  // @@ROWCOUNT changes only after statements that report a count. Every statement that reaches
  // this point is then passed to onResult.
  if (r.hasCount) options.rowcount = r.count;
  onResult(r);
}
