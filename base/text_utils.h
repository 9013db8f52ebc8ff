#pragma once
// Small text functions the operations share. Texts are Windows-1250 bytes; lengths, widths and positions count
// those bytes (every letter one), positions from 1. None of them fails on any input.

#include <string>
#include <string_view>

/// Puts `fill` in front of the text until it is `width` long; a longer text comes back unchanged.
std::string PadLeftWith(std::string_view text, char fill, int width);
/// Appends `fill` until the text is `width` long; a longer text comes back unchanged.
std::string PadRightWith(std::string_view text, char fill, int width);
/// The text right-aligned in `width` blanks.
std::string PadLeft(std::string_view text, int width);
/// The text left-aligned in `width` blanks.
std::string PadRight(std::string_view text, int width);
/// The field at `index` (from 0) between `separator` characters; "" when there is no such field.
std::string FieldAt(std::string_view text, char separator, int index);
/// Lower-case letters of the Windows-1250 alphabet in upper case (ř -> Ř, š -> Š, ľ -> Ľ; ß and ÷ stay).
std::string UpperText(std::string_view text);
/// Upper-case letters of the Windows-1250 alphabet in lower case (the reverse of UpperText).
std::string lowerText(std::string_view text);
/// Every `ch` replaced by `replacement` (which is not searched again).
std::string ReplaceChar(std::string_view text, char ch, std::string_view replacement);
/// 1-based position of `needle` in `text` searched from `start` (from the beginning when start <= 1);
/// 0 when not found, when start is beyond the end or when needle is empty.
int FindFrom(std::string_view needle, std::string_view text, int start);
/// The text without the characters of `blanks` at both ends.
std::string_view trimSet(std::string_view text, std::string_view blanks = " \t\r\n");
/// The characters trimSet removes to drop blanks and every control character (all bytes up to the blank).
inline constexpr std::string_view kBlankOrControl{
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20",
    33};
/// Whether the two texts are equal with the letters of the Windows-1250 alphabet compared in upper case.
bool sameTextNoCase(std::string_view a, std::string_view b);
/// Every occurrence of `needle`, compared in upper case, replaced by `replacement` left to right; the search
/// resumes after the inserted replacement, so the loop always ends.
std::string ReplaceAllNoCase(std::string_view text, std::string_view needle, std::string_view replacement);
/// A short name for a text that is the same on every run, build and system: its 64-bit FNV-1a hash as 16
/// lower-case hexadecimal digits.
std::string textHash(std::string_view text);

/// `field` as one field of a tab-separated line: a backslash, tab, line feed and carriage return become the two
/// characters \\, \t, \n and \r; every other byte stays.
std::string tabFieldEscaped(std::string_view field);

/// The bytes that `hex` spells as pairs of hexadecimal digits (either case), as MySQL's HEX() writes them; "" when
/// `hex` is not such pairs.
std::string bytesFromHex(std::string_view hex);
