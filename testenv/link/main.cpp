// link-sim: a TCP relay that puts a simulated link between a client and a server on this machine.
//
//   link-sim --to HOST:PORT [--port N] [--rtt MS] [--rate BYTES_PER_SECOND] [--log FILE]
//            [--silence-at BYTES | --silence-after BYTES]
//
// Listens on 127.0.0.1 (--port 0, the default, picks a free port) and prints "listening on 127.0.0.1:PORT"
// once it accepts connections. Every byte reaches the other side half of --rtt later, in each direction; with
// --rate each direction carries no more than that many bytes a second; with --log every byte carried (both
// directions, all connections) is written to FILE; with --silence-at or --silence-after the link goes silent
// without closing at the client's bytes holding BYTES or right after them (LinkSettings; "\xNN" in BYTES is the
// byte NN, "\\" a backslash). SIGTERM or SIGINT ends it, printing
// "carried UP DOWN" (bytes from the clients and back to them) on standard output.

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "link_relay.h"

namespace {

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "link-sim: " << problem << "\n"
            << "usage: link-sim --to HOST:PORT [--port N] [--rtt MS] [--rate BYTES_PER_SECOND] [--log FILE]\n"
               "                [--silence-at BYTES | --silence-after BYTES]\n";
  std::exit(2);
}

double number(const std::string& option, const std::string& text) {
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    if (used == text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  usage(option + " needs a number of at least 0, not '" + text + "'");
}

// BYTES with "\xNN" read as the byte NN and "\\" as one backslash.
std::string bytesOf(const std::string& option, const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      usage(option + " takes \\xNN and \\\\ as escapes, not '" + text.substr(i) + "'");
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  LinkSettings settings;
  bool haveTarget = false;
  for (int k = 1; k < argc; ++k) {
    const std::string option = argv[k];
    if (k + 1 >= argc) usage(option + " needs a value");
    const std::string value = argv[++k];
    if (option == "--to") {
      const auto colon = value.rfind(':');
      if (colon == std::string::npos) usage("--to needs HOST:PORT");
      settings.targetHost = value.substr(0, colon);
      settings.targetPort = static_cast<int>(number(option, value.substr(colon + 1)));
      haveTarget = true;
    } else if (option == "--port") {
      settings.listenPort = static_cast<int>(number(option, value));
    } else if (option == "--rtt") {
      settings.rttMs = number(option, value);
    } else if (option == "--rate") {
      settings.bytesPerSec = number(option, value);
    } else if (option == "--log") {
      settings.logPath = value;
    } else if (option == "--silence-at") {
      settings.silenceAt = bytesOf(option, value);
    } else if (option == "--silence-after") {
      settings.silenceAfter = bytesOf(option, value);
    } else {
      usage("unknown option " + option);
    }
  }
  if (!haveTarget) usage("--to is required");

  // The relay's threads must not see the signals: the main thread waits for them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  try {
    LinkRelay relay(settings);
    std::cout << "listening on 127.0.0.1:" << relay.port() << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    std::cout << "carried " << relay.bytesUp() << " " << relay.bytesDown() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
