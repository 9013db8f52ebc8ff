// What is the same on every system: splitting a command line.
#include "base/platform.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The program name from `i`: quoted up to the next quote, or up to the first blank; backslashes are plain
// characters.
std::string programWord(const std::string& line, std::size_t& i) {
  const std::size_t n = line.size();
  std::string program;
  if (line[i] == '"') {
    ++i;
    while (i < n && line[i] != '"') program += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !isBlank(line[i])) program += line[i++];
  }
  return program;
}

// One argument from `i`: blanks separate outside quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes quoting, 2n+1 give n backslashes and a literal quote; inside quotes "" gives a literal quote
// and ends the quoting.
std::string argumentWord(const std::string& line, std::size_t& i) {
  const std::size_t n = line.size();
  std::string arg;
  bool quoted = false;
  while (i < n && (quoted || !isBlank(line[i]))) {
    const char c = line[i];
    if (c == '\\') {
      std::size_t backslashes = 0;
      for (; i < n && line[i] == '\\'; ++i) ++backslashes;
      const bool beforeQuote = i < n && line[i] == '"';
      arg.append(beforeQuote ? backslashes / 2 : backslashes, '\\');
      if (beforeQuote && backslashes % 2 == 1) {
        arg += '"';
        ++i;
      }
    } else if (c == '"') {
      ++i;
      if (quoted && i < n && line[i] == '"') {
        arg += '"';
        ++i;
      }
      quoted = !quoted;
    } else {
      arg += c;
      ++i;
    }
  }
  return arg;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (i < n && isBlank(commandLine[i])) ++i;
  if (i == n) return args;
  args.push_back(programWord(commandLine, i));
  for (;;) {
    while (i < n && isBlank(commandLine[i])) ++i;
    if (i >= n) break;
    args.push_back(argumentWord(commandLine, i));
  }
  return args;
}
