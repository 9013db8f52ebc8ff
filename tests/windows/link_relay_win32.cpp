#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "link_relay.h"
#include "support/files.h"
#include "windows/unix_process.h"

LinkRelay::LinkRelay(LinkSettings settings) {
  std::string pattern = "Z:" + unixTempRoot() + "/link-sim-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
  const std::string unixDir = pattern.substr(2);
  std::string log;
  if (!settings.logPath.empty()) {
    // Made here, so that Wine maps a file that exists.
    if (std::FILE* made = std::fopen(settings.logPath.c_str(), "wb")) std::fclose(made);
    log = unixPathOf(settings.logPath);
    if (log.empty() || log.find_first_of("'\"") != std::string::npos)
      throw std::runtime_error("no Unix path for " + settings.logPath);
  }
  if (settings.targetHost.find_first_of("'\"") != std::string::npos)
    throw std::runtime_error("a quote in " + settings.targetHost);
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " --port %d --rtt %g --rate %g", settings.listenPort, settings.rttMs,
                settings.bytesPerSec);
  const std::string script = "echo $$ > " + unixDir + "/pid; exec " LINK_SIM " --to '" + settings.targetHost + ":" +
                             std::to_string(settings.targetPort) + "'" + numbers +
                             (log.empty() ? std::string() : " --log '" + log + "'") + " > " + unixDir + "/out 2> " +
                             unixDir + "/err";
  if (!runUnix(script, false)) throw std::runtime_error("cannot start /bin/sh under Wine");
  const std::string prefix = "listening on 127.0.0.1:";
  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (banner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    banner = readFile(dir_ + "/out");
  }
  pid_ = std::atoi(readFile(dir_ + "/pid").c_str());
  if (banner.rfind(prefix, 0) != 0) {
    const std::string err = readFile(dir_ + "/err");
    stop();
    throw std::runtime_error("link-sim did not start: " + banner + err);
  }
  port_ = std::atoi(banner.c_str() + prefix.size());
}

LinkRelay::~LinkRelay() { stop(); }

void LinkRelay::stop() {
  if (pid_ > 0) {
    runUnix("kill -TERM " + std::to_string(pid_), true);
    // Gone once Linux forgets the process: its last bytes are in the log by then.
    const std::string proc = "Z:/proc/" + std::to_string(pid_);
    for (int i = 0; i < 250 && std::filesystem::exists(proc); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid_ = -1;
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  dir_.clear();
}
