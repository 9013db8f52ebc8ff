#pragma once
// The version check behind "kontrola nové verze" and `check-update`: compares the program file's time with the
// release time in the version file on the provider's server and, when the release is newer, fetches and verifies
// the setup program. It shows nothing: the window and the command line word what it found and start the program.

#include <string>

#include "update/download.h"
#include "update/update_settings.h"

/// Where a check works and whom it trusts.
struct UpdateContext {
  /// Directory of the version file, the version log and the setup program, ending with the path separator.
  std::string programDirectory;
  /// Full path of the file whose last-write time is the local version.
  std::string programFile;
  UpdateSettings settings;
  /// False for the program a package installed: a newer release is only reported, with the advice to update the
  /// package; no setup program is fetched or started.
  bool selfUpdate = true;
};

/// How a check ended.
enum class VersionCheck {
  Newer,            ///< a newer release exists (and, when asked, its setup program was fetched and verified)
  NotNewer,         ///< the release on the server is not newer than the program
  ConnectionError,  ///< the version file or the setup program (or its signature) could not be fetched
  BadSignature,     ///< the setup program was fetched, but its signature does not verify under the release key:
                    ///< nothing was kept
  NoReleaseKey,     ///< the setup program was to be fetched, but no release key is configured to verify it:
                    ///< nothing was fetched at all
};

/// One check. Removes what downloads of a killed run left, deletes "<baseName>.ver" in the program directory,
/// fetches it anew (within the download bounds of the settings) and compares the release time in
/// its second line (after `programFileName`, matched without regard to case, up to ".000") byte by byte with the
/// program file's time "yyyy-mm-dd hh:nn:ss" (two-second resolution); writes both into "verze.log".
/// "verze.log" gets a third line, "Číslo verze programu: " and programVersion().
/// With `fetchSetup` and no release key in the settings, returns NoReleaseKey before anything is fetched or
/// written. Otherwise returns NotNewer when the release is not newer; Newer when it is newer and, with `fetchSetup`,
/// "<baseName>.exe" has been fetched, its signature "<baseName>.exe.sig" verified against the public key over the
/// version file's second line and the program's bytes (see releaseMessage) and the file made executable;
/// ConnectionError when no version file could be fetched (server unreachable, not found, cut short, too large: no log
/// is written) or the setup program or its signature could not be fetched; BadSignature when both were fetched and the
/// signature does not verify. Every failure leaves no setup program behind. Throws AppError::listIndex(1) for a version
/// file of fewer than two lines, and the file errors of storing and reading the version file (a program directory the
/// program cannot write) and of writing the log.
VersionCheck versionCheck(const std::string& baseName, const std::string& programFileName, bool fetchSetup,
                          const UpdateContext& context);

/// What a check found.
struct UpdateFound {
  VersionCheck check = VersionCheck::NotNewer;
  /// Full path of the setup program the check fetched and verified, ready to be started; "" unless `check` is
  /// Newer and the setup program was fetched.
  std::string setupProgram;
  /// For ConnectionError: the address of the file that could not be fetched (the version file, the setup program
  /// or its signature), without a user name or password it may hold, and why it failed; a setup program that
  /// could not be stored has the cause NotStored.
  std::string failedAddress;
  DownloadFailure failure;
};

/// The check of the program: versionCheck("revivazoz", "lunvera.exe", fetchSetup, context) with fetchSetup
/// = context.selfUpdate && `install`, with the path of the setup program it fetched and, for a connection error,
/// what failed. Without `install` it only reads the version file. Throws what versionCheck throws.
UpdateFound checkForUpdate(const UpdateContext& context, bool install = true);

/// `address` without the user name and password that may stand before its host ("https://user:pw@host/" gives
/// "https://host/").
std::string addressWithoutCredentials(const std::string& address);
