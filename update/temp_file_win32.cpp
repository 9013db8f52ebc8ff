// The download's temporary file on Windows: a new owner-only file, put in place with MoveFileExW; names in UTF-16.
#include <algorithm>
#include <string>

#include "base/system_support.h"
#include "update/temp_file.h"

TempFile::~TempFile() {
  // Skipped after close(), which sets the handle to -1 first.
  if (handle_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool TempFile::create(const std::string& target) {
  OwnerOnlySecurity security;
  // The seed mixes the tick count with the process id, so two processes starting together draw
  // different names.
  unsigned long long seed = GetTickCount64() * 1000003ULL + GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A 64-bit linear congruential step that wraps modulo 2^64; each attempt gets a fresh name.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string name = target + ".";
    // Takes base-62 digits of the seed's upper bits until the name is the target, a dot and six
    // characters. For example, "a.exe" (5) stops at length 12.
    for (unsigned long long bits = seed >> 16; name.size() < target.size() + 7; bits /= 62)
      name += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[bits % 62];
    // CREATE_NEW fails when the name exists, and share mode 0 keeps others from opening the file
    // while it is held.
    const HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      path_ = name;
      return true;
    }
    // Only a name collision retries, up to 100 attempts; any other error ends the loop at once.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error_ = errnoOf(GetLastError());
  return false;
}

bool TempFile::write(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    // Each call writes at most 1 MiB, so the count fits a DWORD; partial writes advance by
    // `written`.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data + done, chunk, &written, nullptr)) {
      error_ = errnoOf(GetLastError());
      return false;
    }
    done += written;
  }
  return true;
}

bool TempFile::close() {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  if (!CloseHandle(file)) {
    error_ = errnoOf(GetLastError());
    return false;
  }
  return true;
}

bool TempFile::moveTo(const std::string& target) {
  // Written through: the new name is on the disk when the call returns.
  if (MoveFileExW(wide(path_).c_str(), wide(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error_ = errnoOf(GetLastError());
  return false;
}
