#pragma once
// One transfer at a time per school where every computer of the school meets: a named lock on the web server,
// held by the run's web session, whatever host name, settings file, folder or computer each run uses.

#include <string>

class WebConnection;

/// The server's named lock of school `ico` in the web database `database`, as GET_LOCK takes it: "lunvera." +
/// database + "." + ico, or "lunvera." + textHash(database + "." + ico) when that is longer than the 64
/// characters the server allows.
std::string webRunLockName(const std::string& database, const std::string& ico);

/// Holds webRunLockName(database, ico) on `web` (opened if needed) for the life of the object: sends
/// "SELECT GET_LOCK('<name>',0)" and "SELECT RELEASE_LOCK('<name>')" at the end, when the connection is still
/// open; a session that ends (the connection closed or lost) loses the lock on the server by itself.
/// REQUIRES: `web` outlives the object and is used by one thread at a time.
class WebRunLock {
 public:
  /// Takes the lock at once or throws AppError::runInProgress when another session holds it; AppError from the
  /// connection when the server cannot be reached or refuses the statement.
  WebRunLock(WebConnection& web, const std::string& ico);
  ~WebRunLock();
  WebRunLock(const WebRunLock&) = delete;
  WebRunLock& operator=(const WebRunLock&) = delete;

 private:
  WebConnection& web_;
  std::string name_;
};
