#include "base/console_text.h"

// Terminals here take UTF-8 as it is.
void useConsoleText() {}
