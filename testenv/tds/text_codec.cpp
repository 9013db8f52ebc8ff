/*
 * Converts text among UTF-16LE byte strings, UTF-8 and Windows-1250, and counts or cuts UTF-8 text
 * by characters. The 128-entry table turns each high Windows-1250 byte into its code point. The
 * 65536-entry reverse table does the opposite and is built once, on first use. Conversions out of
 * UTF-8 go through nextCodePoint, which advances the caller's index; conversions into UTF-8 go
 * through appendUtf8.
 */
#include "text_codec.h"

#include <vector>

namespace textCodec {
namespace {

// Unicode code points of the Windows-1250 bytes 0x80 to 0xFF; bytes the code page leaves undefined map to
// the C1 control of the same value, as Windows does.
const uint16_t kHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Writes one to four bytes by range; for example, U+010D becomes 0xC4 (0xC0 | 0x10D >> 6) followed
// by 0x8D (0x80 | 0x0D).
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Decodes one code point at i and advances i; malformed input gives U+FFFD.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
  const uint8_t c = uint8_t(s[i++]);
  if (c < 0x80) return c;
  // A stray continuation byte (0x80 to 0xBF) as a lead gives -1.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra bytes.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // On a bad continuation, i is left on that byte, so the next call decodes it on its own.
    if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
  }
  return cp;
}

const std::vector<uint8_t>& reverseTable() {
  static const std::vector<uint8_t> table = [] {
    // Zero means "no byte", which is safe because every real entry is 0x80 or more.
    std::vector<uint8_t> t(0x10000, 0);
    for (int b = 0; b < 128; ++b) t[kHigh[b]] = uint8_t(0x80 + b);
    return t;
  }();
  return table;
}

}  // namespace

std::string utf16ToUtf8(const uint8_t* data, size_t bytes) {
  std::string out;
  out.reserve(bytes / 2 + bytes / 8);
  // A trailing odd byte is ignored.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint32_t u = data[i] | (data[i + 1] << 8);
    // A high surrogate needs two more bytes to be paired.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes) {
      uint32_t low = data[i + 2] | (data[i + 3] << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        // This skips the low half; the loop step skips the high one.
        i += 2;
        continue;
      }
    }
    appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::string utf8ToUtf16(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = nextCodePoint(utf8, i);
    // For example, U+1F600 becomes hi 0xD83D and lo 0xDE00, each written low byte first.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
      out += char(hi & 0xFF);
      out += char(hi >> 8);
      out += char(lo & 0xFF);
      out += char(lo >> 8);
    } else {
      out += char(cp & 0xFF);
      out += char(cp >> 8);
    }
  }
  return out;
}

std::string utf8ToCp1250(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto& rev = reverseTable();
  for (size_t i = 0; i < utf8.size();) {
    if (uint8_t(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    uint32_t cp = nextCodePoint(utf8, i);
    // Code points outside the table give 0 and so '?', as do the U+FFFD of malformed input and
    // anything above U+FFFF.
    uint8_t b = cp < 0x10000 ? rev[cp] : 0;
    out += b ? char(b) : '?';
  }
  return out;
}

std::string cp1250ToUtf8(const std::string& cp1250) {
  std::string out;
  out.reserve(cp1250.size() * 2);
  for (char ch : cp1250) {
    uint8_t b = uint8_t(ch);
    if (b < 0x80)
      out += ch;
    else
      appendUtf8(out, kHigh[b - 0x80]);
  }
  return out;
}

size_t charCount(const std::string& utf8) {
  size_t n = 0;
  for (char c : utf8)
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string firstChars(const std::string& utf8, size_t n) {
  size_t count = 0;
  for (size_t k = 0; k < utf8.size(); ++k)
    if ((uint8_t(utf8[k]) & 0xC0) != 0x80 && count++ == n) return utf8.substr(0, k);
  return utf8;
}

}  // namespace textCodec
