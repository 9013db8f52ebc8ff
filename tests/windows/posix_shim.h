#pragma once
// The few POSIX calls the shared tests use, for their Windows build (MinGW-w64's C library lacks them); included
// before every test source by tests/windows/CMakeLists.txt.
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// A Windows account is never root: the tests that narrow folder rights for root have nothing to switch.
using uid_t = unsigned;
inline uid_t geteuid() { return 1000; }
inline int seteuid(uid_t) { return 0; }
inline int chown(const char*, uid_t, unsigned) { return 0; }

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

// A new folder from a name ending in "XXXXXX", as on POSIX systems.
inline char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  if (length < 6) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    static unsigned counter = 0;
    unsigned value = static_cast<unsigned>(_getpid()) * 7919u + ++counter * 104729u + static_cast<unsigned>(attempt);
    for (std::size_t i = length - 6; i < length; ++i, value /= 36)
      pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif
