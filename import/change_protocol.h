#pragma once
// The change protocol "izmeny.txt": the school's unread sign-offs and sign-ons counted per day, meal and group,
// and a summary that nets them per order value. An import writes it beside "izmeny.txt" before the changes go to
// the canteen database and moves it in place only once both databases have committed them, so that "izmeny.txt"
// always lists changes that were written; each protocol moved in place is kept as a dated copy too.

#include <string>
#include <vector>

#include "base/date_time.h"

class Query;
class ScriptRunner;

/// The protocol's file name in the working directory.
inline constexpr const char* kChangeProtocolFile = "izmeny.txt";
/// The protocol of the running import, beside kChangeProtocolFile until commitChangeProtocol moves it in place.
inline constexpr const char* kPendingChangeProtocolFile = "izmeny.novy.txt";
/// The folder beside kChangeProtocolFile that holds the dated copies "izmeny-yyyy-mm-dd-hhnnss.txt".
inline constexpr const char* kChangeProtocolCopies = "protokoly";
/// How many dated copies are kept; the oldest beyond it are removed. Some two a school day for a school year.
inline constexpr int kChangeProtocolCopiesKept = 400;

/// Builds the protocol from the web database and saves it as kPendingChangeProtocolFile in `folder` ("" the
/// working directory, else a folder ending with "/") (Windows-1250, CR LF after every line, overwritten when it
/// exists); "izmeny.txt" is left as it is. Runs the sign-off and sign-on queries on `ZQuery1`,
/// rebuilds the summary table "tmp<ico>" through `ZSQLProcessor1` and reads it back; leaves `ZQuery1` open on the
/// summary query and the script of `ZSQLProcessor1` empty. The date-time line at the end is taken from localNow().
/// REQUIRES: `ico` is the school ICO (digits only: it is also part of the summary table's name).
/// Throws AppError when a statement fails (no file is written then) or when the file cannot be written.
void saveChangeProtocol(const std::string& ico, Query& ZQuery1, ScriptRunner& ZSQLProcessor1,
                        const std::string& folder = "");

/// Once the import has committed on both databases: moves the pending protocol of `folder` over "izmeny.txt" and
/// keeps it also as kChangeProtocolCopies + "/izmeny-yyyy-mm-dd-hhnnss.txt" (local time from localNow()), removing
/// the oldest copies beyond kChangeProtocolCopiesKept. Returns the copy's path (`folder` + its name).
/// REQUIRES: saveChangeProtocol wrote the pending file in this run.
/// Throws AppError when a file cannot be read or written; "izmeny.txt" is then the old or the new protocol, whole.
std::string commitChangeProtocol(const std::string& folder = "");

/// After a failed import: removes the pending protocol of `folder`, so "izmeny.txt" stays the last import's that
/// was written. Never throws: a file that cannot be removed is overwritten by the next import.
void discardChangeProtocol(const std::string& folder = "") noexcept;

/// Discards the pending protocol when an import leaves its scope by an error before commit().
class ChangeProtocolGuard {
 public:
  explicit ChangeProtocolGuard(std::string folder) : folder_(std::move(folder)) {}
  ~ChangeProtocolGuard() {
    if (!committed_) discardChangeProtocol(folder_);
  }
  ChangeProtocolGuard(const ChangeProtocolGuard&) = delete;
  ChangeProtocolGuard& operator=(const ChangeProtocolGuard&) = delete;
  /// commitChangeProtocol(folder); the pending file is not discarded afterwards, whatever happens.
  std::string commit() {
    committed_ = true;
    return commitChangeProtocol(folder_);
  }

 private:
  std::string folder_;
  bool committed_ = false;
};

/// The names of the dated copies in `folder`'s kChangeProtocolCopies folder, oldest first (only names of the form
/// "izmeny-yyyy-mm-dd-hhnnss.txt").
std::vector<std::string> changeProtocolCopies(const std::string& folder = "");

/// The protocol's last line: the short date "d.m.yyyy", a blank and the long time "h:nn:ss" (the program's fixed
/// Czech regional forms, 5.3.2012 9:05:07); the blank and the time are left out at exactly 00:00:00.
std::string protocolDateTimeLine(DateTime now);
