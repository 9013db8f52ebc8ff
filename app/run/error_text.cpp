/*
 * Builds the operator-facing error text by adding a final full stop and putting the optional
 * headline and hint on their own lines.
 */
#include "app/run/error_text.h"

std::string errorBoxText(const std::string& message) {
  // Only a last byte above '.' gets the stop: "chyba" becomes "chyba.", while "chyba." and
  // "chyba," stay as they are.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

std::string errorBoxText(const std::string& message, const std::string& hint, const std::string& headline) {
  return (headline.empty() ? "" : headline + "\n") + errorBoxText(message) + (hint.empty() ? "" : "\n" + hint);
}
