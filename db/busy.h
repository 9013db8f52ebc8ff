#pragma once
// The busy (SQL wait) pointer while a connection opens or closes, a query runs or a script executes.
// db/ knows no windows: the main window installs a handler; nested scopes are counted and only the outermost
// one switches the pointer on and off.

#include <functional>

/// Installs the handler called with true when the outermost busy scope begins and false when it ends.
void setBusyHandler(std::function<void(bool busy)> handler);

class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};
