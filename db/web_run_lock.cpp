#include "db/web_run_lock.h"

#include "base/error.h"
#include "base/text_utils.h"
#include "db/sql_literal.h"
#include "db/web_connection.h"

namespace {

// The longest lock name the server takes, in characters.
constexpr size_t kLockNameLimit = 64;

}  // namespace

std::string webRunLockName(const std::string& database, const std::string& ico) {
  const std::string name = "lunvera." + database + "." + ico;
  if (name.size() <= kLockNameLimit) return name;
  return "lunvera." + textHash(database + "." + ico);
}

WebRunLock::WebRunLock(WebConnection& web, const std::string& ico)
    : web_(web), name_(webRunLockName(web.settings().database, ico)) {
  const ResultSet taken =
      withConnectionOrigin(web_, [&] { return web_.execute("SELECT GET_LOCK(" + webText(name_) + ",0)"); });
  // 1: taken; 0: another session holds it; NULL: the server could not take it.
  if (taken.rowCount() != 1 || taken.nulls[0] || taken.cells[0] != "1") {
    const WebSettings& s = web_.settings();
    throw AppError::runInProgress(ico, s.host, s.port, s.database);
  }
}

WebRunLock::~WebRunLock() {
  if (!web_.connected()) return;
  try {
    web_.execute("SELECT RELEASE_LOCK(" + webText(name_) + ")");
  } catch (const std::exception&) {
    // A lost session has lost its lock with it.
  }
}
