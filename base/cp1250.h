#pragma once
// Windows-1250 text: every text the program reads or writes is single-byte Windows-1250 and is kept in
// std::string as those bytes. Conversion to and from UTF-8 happens only here, where texts meet Qt or the
// UTF-8 source files.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

/// UTF-8 to Windows-1250 bytes. Characters without a Windows-1250 form become '?'; malformed UTF-8 bytes too.
std::string cp1250FromUtf8(std::string_view utf8);

/// A character of a UTF-8 text that Windows-1250 has no form for: its place in the text (1 for the first
/// character) and its code point (U+FFFD for malformed bytes). Place 0: every character has a form.
struct ForeignCharacter {
  std::size_t place = 0;
  char32_t codePoint = 0;
};

/// The first character of `utf8` that would become '?' in Windows-1250.
ForeignCharacter firstOutsideCp1250(std::string_view utf8);

/// Windows-1250 bytes to UTF-8. The five undefined codes (0x81, 0x83, 0x88, 0x90, 0x98) map to U+FFFD.
std::string utf8FromCp1250(std::string_view cp1250);

/// A Czech text written in the UTF-8 source, as the program keeps it (Windows-1250).
inline std::string cz(std::string_view utf8) { return cp1250FromUtf8(utf8); }

/// Windows-1250 bytes to a QString, for labels, boxes and fields.
QString toQString(std::string_view cp1250);

/// A QString from a field back to Windows-1250 bytes.
std::string fromQString(const QString& text);
