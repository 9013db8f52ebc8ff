#include "db/web_run_lock.h"

#include <algorithm>
#include <cstdlib>

#include "base/cp1250.h"
#include "base/error.h"
#include "base/text_utils.h"
#include "db/sql_literal.h"
#include "db/web_connection.h"

namespace {

// The longest lock name the server takes, in characters.
constexpr size_t kLockNameLimit = 64;

// Seconds as the refusal says them: "45 s", "3 min", "2 min 30 s".
std::string durationText(long long seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  const std::string minutes = std::to_string(seconds / 60) + " min";
  return seconds % 60 == 0 ? minutes : minutes + " " + std::to_string(seconds % 60) + " s";
}

// The client's address as the server's process list gives it ("192.168.5.10:53422"), without the port.
std::string clientHost(const std::string& hostAndPort) {
  const size_t colon = hostAndPort.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == hostAndPort.size() ||
      hostAndPort.find_first_not_of("0123456789", colon + 1) != std::string::npos)
    return hostAndPort;
  return hostAndPort.substr(0, colon);
}

}  // namespace

std::string webRunLockName(const std::string& database, const std::string& ico) {
  const std::string name = "lunvera." + database + "." + ico;
  if (name.size() <= kLockNameLimit) return name;
  return "lunvera." + textHash(database + "." + ico);
}

int webLockIdleBound(const WebSettings& settings) {
  if (settings.lockIdleTimeout <= 0) return 0;
  // A run that gives up on a silent link after StatementTimeout finds the lock free when it is started again.
  if (settings.statementTimeout > 0) return std::min(settings.lockIdleTimeout, settings.statementTimeout);
  return settings.lockIdleTimeout;
}

std::string webLockHolderText(const std::string& host, long long idleSeconds, bool working, int idleBound) {
  std::string text = cz("Zámek školy drží spojení z počítače ") + host;
  if (working) return text + cz(", které právě provádí příkaz.");
  text += cz(", které nic nedělá už ") + durationText(idleSeconds);
  if (idleBound > 0 && idleSeconds < idleBound)
    text +=
        cz("; je-li jeho linka přerušená, server ho ukončí a zámek uvolní za ") + durationText(idleBound - idleSeconds);
  return text + ".";
}

WebRunLock::WebRunLock(WebConnection& web, const std::string& ico)
    : web_(web), name_(webRunLockName(web.settings().database, ico)), idleBound_(webLockIdleBound(web.settings())) {
  const ResultSet taken = withConnectionOrigin(web_, [&] {
    // Bounded before the lock is taken: a session whose link dies silently is ended by the server after that
    // long, and its lock with it.
    if (idleBound_ > 0) web_.execute("SET SESSION wait_timeout=" + std::to_string(idleBound_));
    return web_.execute("SELECT GET_LOCK(" + webText(name_) + ",0)");
  });
  // 1: taken; 0: another session holds it; NULL: the server could not take it.
  if (taken.rowCount() != 1 || taken.nulls[0] || taken.cells[0] != "1") {
    const std::string holder = describeHolder();
    restoreIdleLimit();
    const WebSettings& s = web_.settings();
    throw AppError::runInProgress(ico, s.host, s.port, s.database, holder);
  }
  // Pings keep the session busy while the run works elsewhere (the canteen, a box): a third of the bound leaves
  // room for a ping that waits on a statement of the run.
  if (idleBound_ > 0) web_.startKeepAlive(std::chrono::milliseconds(idleBound_ * 1000LL / 3));
}

WebRunLock::~WebRunLock() {
  web_.stopKeepAlive();
  if (!web_.connected()) return;
  try {
    web_.execute("SELECT RELEASE_LOCK(" + webText(name_) + ")");
  } catch (const std::exception&) {
    // A lost session has lost its lock with it.
    return;
  }
  restoreIdleLimit();
}

std::string WebRunLock::describeHolder() {
  try {
    // The process list shows another login's sessions only to a login with the PROCESS right; the school's
    // computers log in as one user, whose sessions it shows.
    const ResultSet holder = web_.execute(
        "SELECT HOST,TIME,COMMAND FROM information_schema.PROCESSLIST WHERE ID=IS_USED_LOCK(" + webText(name_) + ")");
    if (holder.rowCount() != 1) return "";
    return webLockHolderText(clientHost(holder.cells[0]), std::strtoll(holder.cells[1].c_str(), nullptr, 10),
                             holder.cells[2] != "Sleep", idleBound_);
  } catch (const AppError&) {
    return "";  // the refusal stands without it
  }
}

void WebRunLock::restoreIdleLimit() {
  if (idleBound_ <= 0) return;
  try {
    // The connection may stay open for the program's next command: the server's own limit again.
    web_.execute("SET SESSION wait_timeout=@@GLOBAL.wait_timeout");
  } catch (const AppError&) {
    // A connection that fails here fails the next command with its own error.
  }
}
