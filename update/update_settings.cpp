#include "update/update_settings.h"

#include "app/settings_file.h"

UpdateSettings readUpdateSettings(const SettingsFile& file) {
  UpdateSettings s;
  s.host = file.readString("Update", "Host", s.host);
  s.publicKey = file.readString("Update", "PublicKey", s.publicKey);
  return s;
}
