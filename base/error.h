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

/// A character of a text value that Windows-1250, in which the program writes to the canteen, has no form for:
/// the canteen would get "?" in its place. Texts are Windows-1250.
struct LostCharacter {
  std::string row;         ///< the row as the operator finds it, as for Misfit
  std::string column;      ///< the column's name
  size_t place = 0;        ///< the character's place in the value, 1 for the first
  char32_t codePoint = 0;  ///< the character
};

/// One line per lost character, each after a line feed: "<row>: sloupec <column>, <place>. znak (U+XXXX)" (Czech,
/// Windows-1250).
std::string lostCharacterLines(const std::vector<LostCharacter>& lost);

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
  /// No settings file at any of `places` (paths as the system gives them, looked at in that order): the one place,
  /// or every place, on a line of its own in the platform's separators, and what to do.
  static AppError settingsFileMissing(const std::vector<std::string>& places);
  /// Etapa "<stage>": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet =
  /// <limit> bajtů). `stage` is the stage's status text (Windows-1250), `limit` the web server's setting.
  static AppError rowTooLong(std::string_view stage, unsigned long long limit);
  /// A setting that is missing or wrong, said in full (Czech, Windows-1250): the message needs no hint.
  static AppError settings(std::string message);
  /// Another transfer of the school to the same web database is running; Czech, in Windows-1250.
  static AppError runInProgress(std::string_view ico, std::string_view webHost, int webPort,
                                std::string_view webDatabase);
  /// Web changes with texts longer than the columns of the canteen view `view`, or with characters that
  /// Windows-1250 lacks: every misfit and lost character on a line of its own, that nothing was written, and who
  /// can mend it (Czech, Windows-1250). REQUIRES: misfits or lost not empty.
  static AppError changesDoNotFit(std::string_view view, const std::vector<Misfit>& misfits,
                                  const std::vector<LostCharacter>& lost = {});
  /// Canteen rows of the upload stage `stage` (its status text) with texts longer than the columns of the web
  /// table `table`: every misfit on a line of its own, that the stage sent nothing, and who can mend it (Czech,
  /// Windows-1250). REQUIRES: misfits not empty.
  static AppError stageDoesNotFit(std::string_view stage, std::string_view table, const std::vector<Misfit>& misfits);
  /// The canteen's answer to the import's INSERT was lost (`cause`): the changes may already be in the canteen
  /// while the web still counts them unread. `cause`'s message, then what to check before importing again (Czech,
  /// Windows-1250); `cause`'s origin is kept.
  static AppError importAnswerLost(const AppError& cause);
  /// The same advice alone, for an earlier import's lost answer that a later one cannot settle.
  static AppError importAnswerLost();
  /// The canteen's answer to the import's INSERT was lost (`cause`), and a new connection found none of the
  /// changes in dba.kqzmeny: `cause`'s message, then that the changes stay unread for the next import (Czech,
  /// Windows-1250); `cause`'s origin is kept.
  static AppError importNotTaken(const AppError& cause);
  /// The change import failed (`cause`) before the canteen took any of its changes: `cause`'s message, then that
  /// nothing reached the canteen database, the changes stay unread for the next import and "izmeny.txt" is still
  /// the last written import's protocol (Czech, Windows-1250); `cause`'s origin is kept.
  static AppError importNothingWritten(const AppError& cause);
  /// The canteen took the change import's rows but the web's stamps failed (`cause`): `cause`'s message, then that
  /// the changes are in the canteen database and the next import settles them without writing them twice (Czech,
  /// Windows-1250); `cause`'s origin is kept.
  static AppError importWrittenNotStamped(const AppError& cause);
  /// The web database has no `skola` row for the school ICO `ico`: nothing was written, what to check (the key ICO
  /// of section [LogONms] of the settings file `settingsFile`, the path as the system gives it, shown on a line
  /// of its own; left out when empty) and who registers a school (the web provider). Czech, Windows-1250; a
  /// settings error that needs no hint.
  static AppError unknownSchool(std::string_view ico, const std::string& settingsFile);
  /// A value the operator typed that cannot be written, said in full (Czech, Windows-1250): needs no hint.
  static AppError invalidInput(std::string message);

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
