#pragma once
// The marking script of a stage: the canteen rows it sent, marked after the web accepted them. Rows are marked
// with the canteen's time read before the stage's source query, so an edit made in the canteen while the stage
// runs is newer than the mark and the row stays due.

#include <string>
#include <string_view>

#include "db/sql_script.h"

class Query;
struct UploadContext;

class Marking {
 public:
  /// `table`: the canteen view whose rows are marked; empty for a stage without marking (nothing is added or
  /// read). With a table, reads the canteen's time now ("select GETDATE() as ted"): make it before the stage's
  /// source query is opened.
  Marking(UploadContext& run, std::string_view table);
  /// Adds "UPDATE <table> SET PRECTENO='<time>' WHERE ident=<ident>" for the current row, `ident` unquoted, the
  /// time as 'yyyy-mm-ddThh:nn:ss.fff' (read the same under every date format of the canteen server).
  void add(const Query& row);
  /// Sends the script through `ZSQLProcessor22` and empties it; does nothing for a stage without marking.
  void execute();
  /// Room for `rows` marking statements.
  void reserve(int rows);

 private:
  UploadContext& run_;
  std::string_view table_;
  std::string prefix_;  // "UPDATE <table> SET PRECTENO='<time>' WHERE ident="
  SqlScript script_;
};
