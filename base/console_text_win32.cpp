// Console streams on Windows: UTF-8 written to std::cout or std::cerr reaches a console as UTF-16, whatever the
// console's code page, so that Czech letters show right (also in a console left at code page 852 or 1250).
#include <windows.h>
// After windows.h: these need its types.
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "base/console_text.h"

namespace {

// A stream buffer that writes to a console: whole characters only, converted from UTF-8 to UTF-16.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    const std::size_t whole = completeUtf8Length(pending_);
    if (whole == 0) return 0;
    const int units = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), wide.data(), units);
    pending_.erase(0, whole);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) || written == 0) return -1;
      done += written;
    }
    return 0;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

// The console behind a C stream, or null when the stream leads elsewhere (redirected, or nowhere).
HANDLE consoleOf(std::FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return nullptr;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetConsoleMode(handle, &mode) == 0) return nullptr;
  return handle;
}

}  // namespace

void useConsoleText() {
  // The buffers live as long as the streams they serve, to the end of the process.
  if (const HANDLE out = consoleOf(stdout)) {
    std::fflush(stdout);
    std::cout.rdbuf(new ConsoleBuffer(out));
  }
  if (const HANDLE err = consoleOf(stderr)) {
    std::fflush(stderr);
    std::cerr.rdbuf(new ConsoleBuffer(err));
  }
}
