#pragma once
// Czech text on a console. The command line writes UTF-8; a Windows console shows bytes in its own code page, so
// there a stream that is a console gets its text as UTF-16 (WriteConsoleW) instead. One header for every system:
// console_text.cpp holds what is the same everywhere, console_text_posix.cpp and console_text_win32.cpp the rest.

#include <cstddef>
#include <string_view>

/// Makes std::cout and std::cerr show their UTF-8 text right wherever they lead: on Windows each of them that is a
/// console writes its text as wide characters; a redirected stream (a file, a pipe) and every stream on other
/// systems keep the UTF-8 bytes unchanged. REQUIRES: called once, after useParentConsole(), before either stream
/// is written to.
void useConsoleText();

/// How many leading bytes of `utf8` end on a character boundary: what follows is the start of one character whose
/// remaining bytes have not been written yet (at most 3 bytes are held back). Bytes that cannot start or continue a
/// character are not held back.
std::size_t completeUtf8Length(std::string_view utf8);
