#pragma once
// What the Windows sides of the seams (*_win32.cpp) share: texts between the program's narrow paths and UTF-16,
// system errors as C library error numbers, and owner-only rights. Windows only.
#include <windows.h>

#include <string>

/// The program's narrow text (paths in the ANSI code page, Windows-1250 on a Czech Windows) as UTF-16, and back.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);

/// The C library's error number nearest to a system error (GetLastError()), for the messages that name one.
int errnoOf(DWORD error);

/// Only the current user (and the system) may use what is made with this: the protected ACL of the files that
/// hold passwords, as mode 0600/0700 does on POSIX systems.
class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity();
  ~OwnerOnlySecurity();
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  /// For CreateFileW and CreateDirectoryW; nullptr (the folder's inherited rights) when the user is unknown.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

  /// Narrows what exists already (a file copied in with wider rights); false when that fails.
  bool apply(const std::wstring& path) const;

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};
