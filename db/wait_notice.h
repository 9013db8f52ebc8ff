#pragma once
// What a database call waits for, so that the main window can tell the operator while it lasts: reaching the
// server or a statement's answer, since when, and the limit of that wait. db/ knows no windows: the main window
// installs a handler. Waits nest (a login's session statements inside the connecting); the innermost is told.

#include <chrono>
#include <functional>

/// One wait of the calling thread for a database.
struct DatabaseWait {
  enum class Database { Web, Canteen };
  Database database = Database::Web;
  /// Reaching the server and logging in; else a statement's answer.
  bool connecting = false;
  /// Seconds the wait may last before the connection gives up (ConnectTimeout or StatementTimeout); 0: no limit.
  int limitSeconds = 0;
  std::chrono::steady_clock::time_point since;
};

/// Installs the handler told on the waiting thread when a wait begins or its inner wait ends (the wait now
/// running) and when the outermost one ends (null). An empty handler tells nobody.
void setWaitHandler(std::function<void(const DatabaseWait* wait)> handler);

/// A wait for the time of its scope.
class WaitScope {
 public:
  WaitScope(DatabaseWait::Database database, bool connecting, int limitSeconds);
  ~WaitScope();
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};
