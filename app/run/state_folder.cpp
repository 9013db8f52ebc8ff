#include "app/run/state_folder.h"

#include "base/error.h"
#include "base/platform.h"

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
