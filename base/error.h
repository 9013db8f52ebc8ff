#pragma once
// The one error type for database, file and list errors. It carries the exact message the operator sees
// (Windows-1250); operations do not catch it and the click guard shows it in the error box.

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Where an error arose: what the Czech hint beside its message names (which database and where, or which file).
struct ErrorOrigin {
  enum class Kind { Unknown, WebDatabase, CanteenDatabase, File };
  Kind kind = Kind::Unknown;
  /// Databases: where the connection goes; `connecting` when the connection could not be opened at all.
  std::string host;
  int port = 0;
  std::string database;
  bool connecting = false;
  /// Databases: the connection was refused for its TLS: the server offers none, or its certificate could not be
  /// verified.
  bool tls = false;
  /// Databases: the connection's limits in seconds (0: none) on reaching the server and on a statement's answer,
  /// to say which wait ran out.
  int connectTimeout = 0;
  int statementTimeout = 0;
  /// Files: the file's full path at the time of the error; `writing` when it was being created or written.
  std::string path;
  bool writing = false;
};

/// A text value longer than the column it is to be written to. Texts are Windows-1250.
struct Misfit {
  std::string row;     ///< the row as the operator finds it ("změna 17 (den 5.3.2026, skupina 3.A, jídlo oběd)")
  std::string column;  ///< the column's name
  int width = 0;       ///< the column's width in characters
  size_t length = 0;   ///< the value's length in characters (Windows-1250 bytes)
};

/// One line per misfit, each after a line feed: "<row>: sloupec <column> pojme <width> znaků, hodnota jich má
/// <length>" (Czech, Windows-1250).
std::string misfitLines(const std::vector<Misfit>& misfits);

/// What went wrong on a database, as the client library and the server told it: it decides which advice the
/// operator gets beside the message.
enum class ErrorCause {
  Unknown,       // not a database error, or one neither the library nor the server classified
  Unreachable,   // the server could not be reached: connection refused, host unknown, connection lost
  LoginRefused,  // the server refused the login: user, password or database
  TimedOut,      // the server did not answer within the connect or statement timeout
  Statement,     // the server reported an error in a statement
};

class AppError : public std::exception {
 public:
  /// "SQL Error: " followed by the server's or client's text with blanks and line breaks trimmed at both ends.
  static AppError sql(std::string_view serverText);
  /// The web client failed to connect without giving any text.
  static AppError cannotConnect();
  /// A canteen-connection failure whose message the connection composed already (library and server messages).
  static AppError canteen(std::string message);
  /// "<component>: Field '<field>' not found".
  static AppError fieldNotFound(std::string_view component, std::string_view field);
  /// Cannot create file "<name>". <operating system text>
  static AppError fileCreate(std::string_view fileName, int errnoValue);
  /// Cannot open file "<name>". <operating system text>
  static AppError fileOpen(std::string_view fileName, int errnoValue);
  /// List index out of bounds (<index>)
  static AppError listIndex(int index);
  /// A setting or settings file that is missing or wrong, said in full (Czech, Windows-1250): the message needs no
  /// hint.
  static AppError settings(std::string message);
  /// An operation's refusal to go on, said in full in the operation's own words (Czech, Windows-1250), which are
  /// made beside the operation (the upload's in upload/upload_errors.h): the message needs no hint.
  static AppError refusal(std::string message);
  /// Another transfer of the school to the same web database is running; Czech, in Windows-1250. `holder`, when
  /// not empty, is a sentence about what holds the lock, put between the refusal and what to do.
  static AppError runInProgress(std::string_view ico, std::string_view webHost, int webPort,
                                std::string_view webDatabase, std::string_view holder = {});
  /// The web database has no `skola` row for the school ICO `ico`: nothing was written, what to check (the key ICO
  /// of section [LogONms] of the settings file `settingsFile`, the path as the system gives it, shown on a line
  /// of its own; left out when empty) and who registers a school (the web provider). Czech, Windows-1250; a
  /// settings error that needs no hint.
  static AppError unknownSchool(std::string_view ico, const std::string& settingsFile);
  /// A value the operator typed that cannot be written, said in full (Czech, Windows-1250): needs no hint.
  static AppError invalidInput(std::string message);
  /// An operation's own message, worded in full next to the operation (Czech, Windows-1250).
  static AppError operation(std::string message);
  /// `cause`'s message, a line break and `explanation` (Windows-1250); `cause`'s origin is kept.
  static AppError explained(const AppError& cause, std::string_view explanation);
  /// As explained, keeping `cause`'s cause too: a note on what the failure left, under the failure itself.
  static AppError noted(const AppError& cause, std::string_view note);

  /// The message as the operator sees it, in Windows-1250, before the error box's full-stop rule.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  /// Where the error arose. File errors carry it from their making; database errors get it on their way out of
  /// the query or script that met them (withConnectionOrigin); other errors leave it Unknown.
  const ErrorOrigin& origin() const { return origin_; }
  void setOrigin(ErrorOrigin origin) { origin_ = std::move(origin); }

  /// The cause, set by the connection that met the error; Unknown for every other error.
  ErrorCause cause() const { return cause_; }
  AppError&& withCause(ErrorCause cause) && {
    cause_ = cause;
    return std::move(*this);
  }

 private:
  explicit AppError(std::string message) : message_(std::move(message)) {}
  static AppError file(std::string message, std::string_view fileName, bool writing);
  std::string message_;
  ErrorOrigin origin_;
  ErrorCause cause_ = ErrorCause::Unknown;
};
