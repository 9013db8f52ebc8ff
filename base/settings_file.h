#pragma once
// Reading the settings file "lunvera.ini" (an initialisation file in Windows-1250): `FormStorage1`.

#include <cstdint>
#include <string>

/// Reads entries of one initialisation file; the file is opened for each reading and closed after it. Lines may end
/// with CR LF, LF or CR alone. A file that begins with a UTF-8 byte order mark is read as UTF-8 and its values are
/// returned in Windows-1250 like those of any other file.
class SettingsFile {
 public:
  explicit SettingsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  /// The value of `key` in the first section named `section` (both compared without regard to case), blanks
  /// trimmed and one pair of enclosing double or single quotes removed, at most 2047 characters. A present key
  /// with nothing after "=" gives "". A missing file, section or key gives `def`.
  std::string readString(const std::string& section, const std::string& key, const std::string& def) const;

  /// The entry as a 32-bit whole number: optional blanks and sign, then decimal digits, or hexadecimal after "$"
  /// or "0x"; anything else (empty, other characters, too large) gives `def`.
  std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t def) const;

  /// Whether `key` is present in the first section named `section` (with any value, the empty one included).
  bool contains(const std::string& section, const std::string& key) const;

 private:
  std::string path_;
};

/// The settings file's path: ProgramDirectory() + "lunvera.ini".
std::string settingsFilePath();
