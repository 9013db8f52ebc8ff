// What is the same on every system: splitting a command line.
#include "base/platform.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (i < n && isBlank(commandLine[i])) ++i;
  if (i == n) return args;

  // The program name: quoted up to the next quote, or up to the first blank; backslashes are plain characters.
  std::string program;
  if (commandLine[i] == '"') {
    ++i;
    while (i < n && commandLine[i] != '"') program += commandLine[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !isBlank(commandLine[i])) program += commandLine[i++];
  }
  args.push_back(program);

  // The arguments: blanks separate outside quotes; 2n backslashes before a quote give n backslashes and the quote
  // opens or closes quoting, 2n+1 give n backslashes and a literal quote; inside quotes "" gives a literal quote
  // and ends the quoting.
  for (;;) {
    while (i < n && isBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(commandLine[i]))) {
      const char c = commandLine[i];
      if (c == '\\') {
        std::size_t backslashes = 0;
        while (i < n && commandLine[i] == '\\') {
          ++backslashes;
          ++i;
        }
        if (i < n && commandLine[i] == '"') {
          arg.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(backslashes, '\\');
        }
      } else if (c == '"') {
        ++i;
        if (!quoted) {
          quoted = true;
        } else if (i < n && commandLine[i] == '"') {
          arg += '"';
          ++i;
          quoted = false;
        } else {
          quoted = false;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}
