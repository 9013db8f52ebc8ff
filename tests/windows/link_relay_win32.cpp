/*
 * Starts link-sim as a Unix process under Wine and stops it again. The constructor makes a private
 * folder on drive Z: under the Unix temporary root and turns LinkSettings into one shell command
 * line whose arguments are single-quoted. It passes that line to startUnixServer, which fills pid_
 * and returns the port. stop, called by the destructor and after a failed start, ends that process
 * first and only then deletes the folder.
 */
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "link_relay.h"
#include "support/files.h"
#include "windows/unix_process.h"

namespace {

// Bytes as link-sim's --silence-at takes them, safe inside single quotes: "\xNN" for all but letters, digits and
// a few marks.
std::string escapedBytes(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Any byte outside this set is escaped, quotes and backslashes included, so nothing can end
    // the quoted argument early; for example "a/b" becomes "a\x2Fb".
    if (std::isalnum(u) || c == '_' || c == '(' || c == ')' || c == ' ' || c == '.') {
      text += c;
    } else {
      char code[8];
      // "\xNN" takes four characters plus the terminator, so eight bytes are enough.
      std::snprintf(code, sizeof code, "\\x%02X", u);
      text += code;
    }
  }
  return text;
}

}  // namespace

LinkRelay::LinkRelay(LinkSettings settings) {
  // Drive Z: is the Unix root, so startUnixServer gets the Unix folder back by dropping the first
  // two characters.
  std::string pattern = "Z:" + unixTempRoot() + "/link-sim-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
  std::string log;
  if (!settings.logPath.empty()) {
    // Made here, so that Wine maps a file that exists.
    if (std::FILE* made = std::fopen(settings.logPath.c_str(), "wb")) std::fclose(made);
    log = unixPathOf(settings.logPath);
    // A quote would end the single-quoted --log argument or the double-quoted sh -c script that
    // runUnix builds.
    if (log.empty() || log.find_first_of("'\"") != std::string::npos)
      throw std::runtime_error("no Unix path for " + settings.logPath);
  }
  if (settings.targetHost.find_first_of("'\"") != std::string::npos)
    throw std::runtime_error("a quote in " + settings.targetHost);
  char numbers[96];
  // %g drops trailing zeros: rttMs 40.0 gives " --port 0 --rtt 40 --rate 0".
  std::snprintf(numbers, sizeof numbers, " --port %d --rtt %g --rate %g", settings.listenPort, settings.rttMs,
                settings.bytesPerSec);
  const std::string command =
      LINK_SIM " --to '" + settings.targetHost + ":" + std::to_string(settings.targetPort) + "'" + numbers +
      (log.empty() ? std::string() : " --log '" + log + "'") +
      (settings.silenceAt.empty() ? std::string() : " --silence-at '" + escapedBytes(settings.silenceAt) + "'") +
      (settings.silenceAfter.empty() ? std::string()
                                     : " --silence-after '" + escapedBytes(settings.silenceAfter) + "'");
  try {
    // The destructor does not run when a constructor throws, so stop must be called here to remove
    // the folder.
    port_ = startUnixServer("link-sim", command, dir_, pid_);
  } catch (...) {
    stop();
    throw;
  }
}

LinkRelay::~LinkRelay() { stop(); }

void LinkRelay::stop() {
  // Its last bytes are in the log once Linux forgets the process.
  stopUnixProcess(pid_);
  std::error_code ignored;
  // Errors are ignored so that the destructor never throws.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  dir_.clear();
}
