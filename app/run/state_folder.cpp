/*
 * Derives the state folder and the stems of per-school files inside it. Every path except
 * journalPath's fallback goes through stateDirectory, which makes the folder before returning it.
 */
#include "app/run/state_folder.h"

#include <cctype>

#include "base/error.h"
#include "base/platform.h"
#include "base/text_utils.h"
#include "db/web_connection.h"

namespace {

std::string stateFolder() { return userStateDirectory() + "lunvera"; }

}  // namespace

std::string stateDirectory() {
  const std::string dir = stateFolder();
  makeOwnerOnlyFolder(dir);
  return dir;
}

std::string journalPath() {
  try {
    return stateDirectory() + "/journal.tsv";
  } catch (const AppError&) {
    // The folder cannot be made: appending then fails with the file's own error, which the caller reports.
    return stateFolder() + "/journal.tsv";
  }
}

std::string journalPathInWords() { return folderInWords(Folder::UserState, "lunvera/journal.tsv"); }

std::string schoolStateStem(const std::string& ico, const WebSettings& web) {
  std::string host = web.host;
  // The host is lower-cased and joined with the port and database by newlines before hashing, so
  // "Server" and "server" with the same port and database share one stem and lock.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stateDirectory() + "/" + ico + "-" + textHash(host + "\n" + std::to_string(web.port) + "\n" + web.database);
}

// Only the database name is hashed, so a change of host or port still finds the same record.
std::string importRecordStem(const std::string& ico, const WebSettings& web) {
  return stateDirectory() + "/" + ico + "-import-" + textHash(web.database);
}
