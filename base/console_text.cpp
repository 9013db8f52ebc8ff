#include "base/console_text.h"

std::size_t completeUtf8Length(std::string_view utf8) {
  // Look back over at most three continuation bytes for the lead byte of the last character.
  std::size_t back = 0;
  while (back < 3 && back < utf8.size() && (static_cast<unsigned char>(utf8[utf8.size() - 1 - back]) & 0xC0) == 0x80)
    ++back;
  if (back == utf8.size()) return utf8.size();  // continuation bytes alone: nothing to wait for
  const unsigned char lead = static_cast<unsigned char>(utf8[utf8.size() - 1 - back]);
  const std::size_t needed = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 1;
  return needed > back + 1 ? utf8.size() - back - 1 : utf8.size();
}
