#pragma once
// One transfer at a time per school where every computer of the school meets: a named lock on the web server,
// held by the run's web session, whatever host name, settings file, folder or computer each run uses.

#include <string>

class WebConnection;
struct WebSettings;

/// The server's named lock of school `ico` in the web database `database`, as GET_LOCK takes it: "lunvera." +
/// database + "." + ico, or "lunvera." + textHash(database + "." + ico) when that is longer than the 64
/// characters the server allows.
std::string webRunLockName(const std::string& database, const std::string& ico);

/// The seconds the server lets the lock's session stand idle before it ends it (its wait_timeout while the lock
/// is held): LockIdleTimeout, no more than StatementTimeout when that is set, so that a run that gave up on a
/// silent link finds the lock free when started again. 0 (LockIdleTimeout 0): the server's own limit stays.
int webLockIdleBound(const WebSettings& settings);

/// The refusal's sentence about the session holding the lock (Windows-1250): from which computer `host`, idle for
/// `idleSeconds` or `working` on a statement, and, when idle for less than `idleBound` (this program's
/// webLockIdleBound, which the school's other runs set too), when the server ends it if its link is dead.
std::string webLockHolderText(const std::string& host, long long idleSeconds, bool working, int idleBound);

/// Holds webRunLockName(database, ico) on `web` (opened if needed) for the life of the object: sends
/// "SET SESSION wait_timeout=<webLockIdleBound>" (when not 0) and "SELECT GET_LOCK('<name>',0)", and at the end,
/// when the connection is still open, "SELECT RELEASE_LOCK('<name>')" and "SET SESSION
/// wait_timeout=@@GLOBAL.wait_timeout". While held, the connection's keep-alive pings the server whenever the
/// session has been idle for a third of the bound, so a live run never loses the lock however long it works
/// elsewhere, while a session whose link died silently is ended by the server, and the lock freed, after the
/// bound. A session that ends (the connection closed or lost) loses the lock on the server by itself.
/// REQUIRES: `web` outlives the object and is used by one thread at a time.
class WebRunLock {
 public:
  /// Takes the lock at once or throws AppError::runInProgress when another session holds it, naming that session
  /// (webLockHolderText) when the server shows it; AppError from the connection when the server cannot be reached
  /// or refuses the statement.
  WebRunLock(WebConnection& web, const std::string& ico);
  ~WebRunLock();
  WebRunLock(const WebRunLock&) = delete;
  WebRunLock& operator=(const WebRunLock&) = delete;

 private:
  // The holder's sentence, "" when the server does not show it.
  std::string describeHolder();
  // Gives the session the server's own idle limit back.
  void restoreIdleLimit();

  WebConnection& web_;
  std::string name_;
  int idleBound_ = 0;
};
