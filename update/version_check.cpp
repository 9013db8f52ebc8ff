#include "update/version_check.h"

#include <algorithm>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/program_version.h"
#include "base/text_utils.h"
#include "base/whole_file.h"
#include "db/trace_file.h"
#include "update/download.h"
#include "update/signature.h"

namespace {

// Where the user name and password of an address stand: "user:pw@" after the scheme, before the host; length 0
// when there are none.
struct UserInfo {
  size_t start = 0;
  size_t length = 0;
};
UserInfo userInfoOf(const std::string& address) {
  const size_t scheme = address.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t hostEnd = std::min(address.find_first_of("/?#", hostStart), address.size());
  const size_t at = address.rfind('@', hostEnd == 0 ? 0 : hostEnd - 1);
  if (at == std::string::npos || at < hostStart) return {};
  return {hostStart, at + 1 - hostStart};
}

// Address of a file in the update folder of the server; a host without a scheme is reached over http.
std::string updateAddress(const std::string& host, const std::string& fileName) {
  const bool hasScheme = host.find("://") != std::string::npos;
  return (hasScheme ? "" : "http://") + host + "/soubory/" + fileName;
}

// Largest signature file accepted: a raw or base64 signature with some blanks.
constexpr long long kSignatureMaxBytes = 4096;

// The download bounds of the settings for a file of at most `maxBytes`.
DownloadLimits limitsOf(const UpdateSettings& settings, long long maxBytes) {
  return {settings.connectSeconds, settings.lowSpeedBytes, settings.lowSpeedSeconds, maxBytes};
}

// One download of the check; on failure `found` records the address tried and why.
bool fetch(const std::string& address, const std::string& target, const DownloadLimits& limits,
           const std::string& caFile, UpdateFound& found) {
  DownloadFailure failure;
  if (downloadFile(address, target, limits, caFile, &failure)) return true;
  found.failedAddress = addressWithoutCredentials(address);
  // The library's words may quote the address: never with the user name and password the settings put in it.
  if (const UserInfo part = userInfoOf(address); part.length > 0)
    failure.libraryText = ReplaceAllNoCase(failure.libraryText, address.substr(part.start, part.length), "");
  found.failure = failure;
  return false;
}

// Downloads the setup program or its signature: a file that cannot be written counts as a failed download;
// every other error passes on as it is.
bool tryFetch(const std::string& address, const std::string& target, const DownloadLimits& limits,
              const std::string& caFile, UpdateFound& found) {
  try {
    return fetch(address, target, limits, caFile, found);
  } catch (const AppError& e) {
    if (e.origin().kind != ErrorOrigin::Kind::File) throw;
    found.failedAddress = addressWithoutCredentials(address);
    found.failure = {DownloadFailure::Cause::NotStored, 0, e.message()};
    return false;
  }
}

// Fetches the setup program and its detached signature; keeps the program only when the signature binds it to
// the version file's release line under the configured key, then makes it executable for its owner alone.
void fetchVerifiedSetup(const UpdateContext& context, const std::string& setupFile, const std::string& versionLine,
                        UpdateFound& found) {
  const UpdateSettings& settings = context.settings;
  const std::string setupPath = context.programDirectory + setupFile;
  const std::string signaturePath = setupPath + ".sig";
  deleteFile(setupPath);
  deleteFile(signaturePath);
  const std::string setupAddress = updateAddress(settings.host, setupFile);
  found.check = VersionCheck::Newer;
  if (!tryFetch(setupAddress, setupPath, limitsOf(settings, settings.setupMaxBytes), settings.caFile, found) ||
      !tryFetch(updateAddress(settings.host, setupFile + ".sig"), signaturePath, limitsOf(settings, kSignatureMaxBytes),
                settings.caFile, found)) {
    found.check = VersionCheck::ConnectionError;
  } else if (!verifyReleaseSignature(setupPath, versionLine, tryReadWholeFile(signaturePath).value_or(""),
                                     settings.publicKey)) {
    found.check = VersionCheck::BadSignature;
  } else if (!makeOwnerOnlyProgram(setupPath)) {
    found.check = VersionCheck::ConnectionError;
    found.failedAddress = addressWithoutCredentials(setupAddress);
    found.failure = {DownloadFailure::Cause::NotStored, 0, "the setup program could not be made executable"};
  }
  deleteFile(signaturePath);
  if (found.check != VersionCheck::Newer) deleteFile(setupPath);
  if (found.check == VersionCheck::Newer) found.setupProgram = setupPath;
}

// The whole check, with what it fetched or why it failed.
UpdateFound runCheck(const std::string& baseName, const std::string& programFileName, bool fetchSetup,
                     const UpdateContext& context) {
  UpdateFound found;
  // Without a key no setup program could ever be accepted: the check says so before it fetches anything.
  if (fetchSetup && !hasReleaseKey(context.settings)) {
    found.check = VersionCheck::NoReleaseKey;
    return found;
  }
  const std::string versionFile = baseName + ".ver";
  const std::string setupFile = baseName + ".exe";
  const std::string versionPath = context.programDirectory + versionFile;

  // What a run killed during a download left behind.
  for (const std::string& file : {versionFile, setupFile, setupFile + ".sig"})
    removeDownloadLeftovers(context.programDirectory + file);
  deleteFile(versionPath);
  // No version file means no answer, which is not "no new version". A folder that cannot take the file raises
  // the file error.
  if (!fetch(updateAddress(context.settings.host, versionFile), versionPath,
             limitsOf(context.settings, context.settings.versionFileMaxBytes), context.settings.caFile, found)) {
    found.check = VersionCheck::ConnectionError;
    return found;
  }

  const std::vector<std::string> lines = loadLines(versionPath);
  if (lines.size() < 2) throw AppError::listIndex(1);
  std::string line = ReplaceAllNoCase(lines[1], programFileName, "|");
  line = ReplaceAllNoCase(line, ".000", "|");
  const std::string webVersion = std::string(trimSet(FieldAt(line, '|', 1), kBlankOrControl));
  const std::string localVersion = dateTimeLiteral(fileTimeDos(context.programFile));

  found.check = webVersion > localVersion ? VersionCheck::Newer : VersionCheck::NotNewer;
  // The two compared times as the log has always held them, then the program's version number.
  saveLines({"Verze programu: " + localVersion, "Verze internet: " + webVersion,
             cz("Číslo verze programu: ") + programVersion()},
            context.programDirectory + "verze.log");

  if (found.check == VersionCheck::Newer && fetchSetup) fetchVerifiedSetup(context, setupFile, lines[1], found);
  return found;
}

}  // namespace

VersionCheck versionCheck(const std::string& baseName, const std::string& programFileName, bool fetchSetup,
                          const UpdateContext& context) {
  return runCheck(baseName, programFileName, fetchSetup, context).check;
}

UpdateFound checkForUpdate(const UpdateContext& context, bool install) {
  return runCheck("revivazoz", "lunvera.exe", context.selfUpdate && install, context);
}

std::string addressWithoutCredentials(const std::string& address) {
  const UserInfo part = userInfoOf(address);
  return std::string(address).erase(part.start, part.length);
}
