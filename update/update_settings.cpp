/*
 * Supplies the compiled-in release key and tells whether the settings hold a non-blank key.
 */
#include "update/update_settings.h"

#include "base/text_utils.h"

std::string builtInUpdateKey() { return LUNVERA_UPDATE_PUBLIC_KEY; }

bool hasReleaseKey(const UpdateSettings& settings) { return !trimSet(settings.publicKey, kBlankOrControl).empty(); }
