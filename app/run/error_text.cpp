#include "app/run/error_text.h"

#include <string_view>

#include "base/text_utils.h"

std::string errorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

std::string errorBoxText(const std::string& message, const std::string& hint, const std::string& headline) {
  return (headline.empty() ? "" : headline + "\n") + errorBoxText(message) + (hint.empty() ? "" : "\n" + hint);
}

std::string applicationTitle(const std::string& programFileName) {
  const std::string name = programFileName.substr(0, programFileName.find('.'));
  if (name.empty()) return name;
  return name.substr(0, 1) + LowerText(std::string_view(name).substr(1));
}
