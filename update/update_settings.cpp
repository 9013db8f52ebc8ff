#include "update/update_settings.h"

std::string builtInUpdateKey() { return LUNVERA_UPDATE_PUBLIC_KEY; }
