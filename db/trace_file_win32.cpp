// Trace files on Windows: a new owner-only file beside the target, written through to the disk and put in the
// target's place with MoveFileExW (replace, write-through); names in UTF-16.
#include <algorithm>
#include <cerrno>
#include <string>

#include "base/error.h"
#include "base/system_support.h"
#include "db/trace_file.h"
#include "db/trace_file_bytes.h"

namespace {

// Writes all bytes; false with the system's error on failure.
bool writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

// A new file ".lunvera-XXXXXX" in the target's folder; its name in `temp`.
HANDLE createTempBeside(const std::string& fileName, OwnerOnlySecurity& security, std::wstring& temp) {
  const std::wstring target = wide(fileName);
  const std::size_t separator = target.find_last_of(L"\\/");
  const std::wstring folder = separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
  unsigned long long seed = GetTickCount64() * 1000003ULL + GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    std::wstring name = L".lunvera-";
    for (unsigned long long bits = seed >> 16; name.size() < 15; bits /= 36)
      name += L"0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
    temp = folder + name;
    const HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void saveLines(const std::vector<std::string>& lines, const std::string& fileName) {
  // A temporary file beside the target, put over it once complete: a failure at any point leaves the old file as
  // it was, and a file the program may not change is replaced, never truncated.
  OwnerOnlySecurity security;
  std::wstring temp;
  const HANDLE file = createTempBeside(fileName, security, temp);
  if (file == INVALID_HANDLE_VALUE) throw AppError::fileCreate(fileName, errnoOf(GetLastError()));
  bool ok = writeLines(lines, [file](const std::string& bytes) { return writeAll(file, bytes); });
  // On disk before the file takes the name, so a crash cannot leave an empty file under it.
  if (ok) ok = FlushFileBuffers(file) != 0;
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExW(temp.c_str(), wide(fileName).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    throw AppError::fileCreate(fileName, errnoOf(error));
  }
}

void deleteFile(const std::string& fileName) { DeleteFileW(wide(fileName).c_str()); }
