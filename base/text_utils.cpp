/*
 * Byte-wise helpers for the program's Windows-1250 text: padding, fields, case, trimming,
 * searching, replacing, hashing, escaping and hex decoding. Case work goes through one pair of
 * 256-entry tables, built on first use and shared by UpperText, lowerText and sameTextNoCase.
 * ReplaceAllNoCase combines UpperText with FindFrom, whose positions count from 1, with 0 meaning
 * not found.
 */
#include "base/text_utils.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Letter case of the Windows-1250 alphabet: lower-case byte -> upper-case byte and back; other bytes map to
// themselves (ß, ÷, ˙ and µ have no upper-case form in the code page).
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    // Every byte starts out mapping to itself; the pairs below then overwrite only the letters.
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    const auto pair = [this](int lowerByte, int upperByte) {
      upper[lowerByte] = static_cast<unsigned char>(upperByte);
      lower[upperByte] = static_cast<unsigned char>(lowerByte);
    };
    // ASCII small letters sit exactly 32 above their capitals ('a' 0x61, 'A' 0x41).
    for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
    pair(0x9A, 0x8A);  // š Š
    pair(0x9C, 0x8C);  // ś Ś
    pair(0x9D, 0x8D);  // ť Ť
    pair(0x9E, 0x8E);  // ž Ž
    pair(0x9F, 0x8F);  // ź Ź
    pair(0xB3, 0xA3);  // ł Ł
    pair(0xB9, 0xA5);  // ą Ą
    pair(0xBA, 0xAA);  // ş Ş
    pair(0xBE, 0xBC);  // ľ Ľ
    pair(0xBF, 0xAF);  // ż Ż
    for (int c = 0xE0; c <= 0xFE; ++c)
      if (c != 0xF7) pair(c, c - 32);  // ŕ..ţ -> Ŕ..Ţ, but ÷ (0xF7) is no letter
  }
};

const CaseTables& caseTables() {
  // Built once, at the first call, and shared by every later call.
  static const CaseTables tables;
  return tables;
}

std::string mapBytes(std::string_view text, const std::array<unsigned char, 256>& table) {
  std::string out(text);
  // One byte in, one byte out: the result always has the input's length.
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

std::string PadLeftWith(std::string_view text, char fill, int width) {
  std::string out(text);
  // A width at or below the length, zero and negative widths included, leaves the text unchanged.
  // For example, PadLeftWith("7", '0', 3) gives "007".
  if (width > static_cast<int>(out.size())) out.insert(0, static_cast<std::size_t>(width) - out.size(), fill);
  return out;
}

std::string PadRightWith(std::string_view text, char fill, int width) {
  std::string out(text);
  if (width > static_cast<int>(out.size())) out.append(static_cast<std::size_t>(width) - out.size(), fill);
  return out;
}

std::string PadLeft(std::string_view text, int width) { return PadLeftWith(text, ' ', width); }

std::string PadRight(std::string_view text, int width) { return PadRightWith(text, ' ', width); }

std::string FieldAt(std::string_view text, char separator, int index) {
  std::string out;
  int field = 0;
  for (char c : text) {
    // Fields are counted from 0. FieldAt("a;b;c", ';', 1) gives "b". An index past the last field
    // or a negative index gives "", and so does an empty field, as in "a;;c" with index 1.
    if (field > index) break;
    if (c == separator)
      ++field;
    else if (field == index)
      out += c;
  }
  return out;
}

std::string UpperText(std::string_view text) { return mapBytes(text, caseTables().upper); }

std::string lowerText(std::string_view text) { return mapBytes(text, caseTables().lower); }

std::string_view trimSet(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  // Empty or all-blank text gives an empty view. The result is a view into text, so text must
  // outlive it.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool sameTextNoCase(std::string_view a, std::string_view b) {
  // Compared through the upper-case table, so š and Š match, as do a and A.
  if (a.size() != b.size()) return false;
  const auto& upper = caseTables().upper;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

std::string ReplaceChar(std::string_view text, char ch, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ch)
      out += replacement;
    else
      out += c;
  }
  return out;
}

int FindFrom(std::string_view needle, std::string_view text, int start) {
  if (needle.empty()) return 0;
  // Positions count from 1, and any start of 1 or less searches from the beginning. For example,
  // FindFrom("b", "abc", 1) gives 2, and a start past the end gives 0.
  const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return 0;
  const std::size_t at = text.find(needle, from);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view needle, std::string_view replacement) {
  std::string out(text);
  const std::string upperNeedle = UpperText(needle);
  // Upper-casing keeps lengths, so a position found in the upper-case copy matches the same
  // position in out.
  int p = FindFrom(upperNeedle, UpperText(out), 1);
  while (p > 0) {
    out.replace(static_cast<std::size_t>(p) - 1, needle.size(), replacement);
    // The search resumes just past the inserted text, so a replacement that contains the needle is
    // not matched again. For example, "aXa" with needle "x" and replacement "xx" becomes "axxa"
    // after a single pass.
    p = FindFrom(upperNeedle, UpperText(out), p + static_cast<int>(replacement.size()));
  }
  return out;
}

std::string textHash(std::string_view text) {
  // 64-bit FNV-1a with its standard offset basis and prime, printed as 16 lower-case hexadecimal
  // digits.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // 16 digits plus the terminating zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string tabFieldEscaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\':
        // Backslash is doubled as well, so an escaped "\t" cannot be confused with a literal
        // backslash followed by t.
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string bytesFromHex(std::string_view hex) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  // An odd length, or any non-hex character below, gives "" for the whole input. Empty input also
  // gives "". For example, "0aFF" gives the two bytes 0x0A and 0xFF.
  if (hex.size() % 2 != 0) return {};
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}
