#pragma once
// The one error type for database, file and list errors. It carries the exact message the operator sees
// (Windows-1250); operations do not catch it and the click guard shows it in the error box.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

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
  /// No settings file at any of `places` (looked at in that order): the one place, or every place on a line of
  /// its own, and what to do.
  static AppError settingsFileMissing(const std::vector<std::string>& places);
  /// Etapa "<stage>": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet =
  /// <limit> bajtů). `stage` is the stage's status text (Windows-1250), `limit` the web server's setting.
  static AppError rowTooLong(std::string_view stage, unsigned long long limit);

  /// The message as the operator sees it, in Windows-1250, before the error box's full-stop rule.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  explicit AppError(std::string message) : message_(std::move(message)) {}
  std::string message_;
};
