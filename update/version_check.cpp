#include "update/version_check.h"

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

// Downloads the setup program or its signature: a file that cannot be written counts as a failed download;
// every other error passes on as it is.
bool tryDownload(const std::string& address, const std::string& target, const DownloadLimits& limits,
                 const std::string& caFile) {
  try {
    return downloadFile(address, target, limits, caFile);
  } catch (const AppError& e) {
    if (e.origin().kind != ErrorOrigin::Kind::File) throw;
    return false;
  }
}

// Fetches the setup program and its detached signature; keeps the program only when the signature binds it to
// the version file's release line under the configured key, then makes it executable for its owner alone.
VersionCheck fetchVerifiedSetup(const UpdateContext& context, const std::string& setupFile,
                                const std::string& versionLine) {
  const UpdateSettings& settings = context.settings;
  const std::string setupPath = context.programDirectory + setupFile;
  const std::string signaturePath = setupPath + ".sig";
  deleteFile(setupPath);
  deleteFile(signaturePath);
  VersionCheck result = VersionCheck::Newer;
  if (!tryDownload(updateAddress(settings.host, setupFile), setupPath, limitsOf(settings, settings.setupMaxBytes),
                   settings.caFile) ||
      !tryDownload(updateAddress(settings.host, setupFile + ".sig"), signaturePath,
                   limitsOf(settings, kSignatureMaxBytes), settings.caFile))
    result = VersionCheck::ConnectionError;
  else if (!verifyReleaseSignature(setupPath, versionLine, tryReadWholeFile(signaturePath).value_or(""),
                                   settings.publicKey))
    result = VersionCheck::BadSignature;
  else if (!makeOwnerOnlyProgram(setupPath))
    result = VersionCheck::ConnectionError;
  deleteFile(signaturePath);
  if (result != VersionCheck::Newer) deleteFile(setupPath);
  return result;
}

}  // namespace

VersionCheck versionCheck(const std::string& baseName, const std::string& programFileName, bool fetchSetup,
                          const UpdateContext& context) {
  const std::string versionFile = baseName + ".ver";
  const std::string setupFile = baseName + ".exe";
  const std::string versionPath = context.programDirectory + versionFile;

  // What a run killed during a download left behind.
  for (const std::string& file : {versionFile, setupFile, setupFile + ".sig"})
    removeDownloadLeftovers(context.programDirectory + file);
  deleteFile(versionPath);
  // No version file means no answer, which is not "no new version". A folder that cannot take the file raises
  // the file error.
  if (!downloadFile(updateAddress(context.settings.host, versionFile), versionPath,
                    limitsOf(context.settings, context.settings.versionFileMaxBytes), context.settings.caFile))
    return VersionCheck::ConnectionError;

  const std::vector<std::string> lines = loadLines(versionPath);
  if (lines.size() < 2) throw AppError::listIndex(1);
  std::string line = ReplaceAllNoCase(lines[1], programFileName, "|");
  line = ReplaceAllNoCase(line, ".000", "|");
  const std::string webVersion = std::string(trimSet(FieldAt(line, '|', 1), kBlankOrControl));
  const std::string localVersion = dateTimeLiteral(fileTimeDos(context.programFile));

  const VersionCheck result = webVersion > localVersion ? VersionCheck::Newer : VersionCheck::NotNewer;
  // The two compared times as the log has always held them, then the program's version number.
  saveLines({"Verze programu: " + localVersion, "Verze internet: " + webVersion,
             cz("Číslo verze programu: ") + programVersion()},
            context.programDirectory + "verze.log");

  if (result == VersionCheck::Newer && fetchSetup) return fetchVerifiedSetup(context, setupFile, lines[1]);
  return result;
}

UpdateFound checkForUpdate(const UpdateContext& context) {
  UpdateFound found;
  found.check = versionCheck("revivazoz", "lunvera.exe", context.selfUpdate, context);
  if (found.check == VersionCheck::Newer && context.selfUpdate)
    found.setupProgram = context.programDirectory + "revivazoz.exe";
  return found;
}
