#pragma once

#include <cstdint>
#include <string>

/// Conversions between the encodings the server meets: UCS-2/UTF-16LE on the wire (SQL batches, names,
/// messages), UTF-8 inside the server and in SQLite, Windows-1250 for varchar and char values on the wire.
namespace textCodec {

/// UTF-16LE bytes to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const uint8_t* data, size_t bytes);
/// UTF-8 to UTF-16LE bytes; malformed UTF-8 becomes U+FFFD.
std::string utf8ToUtf16(const std::string& utf8);
/// UTF-8 to Windows-1250; characters it lacks become '?'.
std::string utf8ToCp1250(const std::string& utf8);
/// Windows-1250 to UTF-8.
std::string cp1250ToUtf8(const std::string& cp1250);
/// Number of characters of a UTF-8 text (its length in Windows-1250 bytes).
size_t charCount(const std::string& utf8);
/// The first `n` characters of a UTF-8 text (all of it when it is shorter).
std::string firstChars(const std::string& utf8, size_t n);

}  // namespace textCodec
