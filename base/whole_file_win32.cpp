// Reading a file whole on Windows: CreateFileW with the name in UTF-16, the size first, ReadFile until the end.
#include "base/system_support.h"
#include "base/whole_file.h"

namespace {

// Closes the file and gives nullopt with the C library's number for the failed call's error.
std::optional<std::string> failed(HANDLE file, int* error) {
  const DWORD code = GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (error) *error = errnoOf(code);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> tryReadWholeFile(const std::string& path, int* error) {
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(file, error);
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buf[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf, sizeof buf, &got, nullptr)) return failed(file, error);
    if (got == 0) break;
    bytes.append(buf, got);
  }
  CloseHandle(file);
  return bytes;
}
