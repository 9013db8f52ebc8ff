/*
 * Hands out the version text the build defines as LUNVERA_VERSION.
 */
#include "base/program_version.h"

const char* programVersion() { return LUNVERA_VERSION; }
