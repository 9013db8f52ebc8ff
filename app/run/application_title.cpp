/*
 * The title is the file name before its first full stop, with its first byte kept as it is and the
 * rest lowered.
 */
#include "app/run/application_title.h"

#include <string_view>

#include "base/text_utils.h"

std::string applicationTitle(const std::string& programFileName) {
  const std::string name = programFileName.substr(0, programFileName.find('.'));
  if (name.empty()) return name;
  return name.substr(0, 1) + lowerText(std::string_view(name).substr(1));
}
