#pragma once
// Fetching one file over HTTP for the update: the only place that speaks to the HTTP client library.

#include <string>

/// Bounds of one download, so that a silent, slow or endless server can neither hold the program nor fill the disk.
struct DownloadLimits {
  /// Seconds to wait for the connection to the server (or proxy) to be made.
  long connectSeconds = 30;
  /// The transfer is given up when it moves fewer than lowSpeedBytes a second for lowSpeedSeconds on end; this
  /// also ends the wait for a server that accepts and never answers.
  long lowSpeedBytes = 1024;
  long lowSpeedSeconds = 60;
  /// Largest body accepted, in bytes; a larger one, announced or received, fails the download. 0: no limit.
  long long maxBytes = 0;
};

/// Why a download failed, as the transfer library and the server told it.
struct DownloadFailure {
  enum class Cause {
    None,          ///< the download succeeded
    HostNotFound,  ///< the server's (or proxy's) name could not be resolved
    Refused,       ///< no connection could be made: refused, or no route to the server
    TimedOut,      ///< the connection was not made in time, or the transfer stalled below the lowest speed
    Status,        ///< the server answered with an HTTP status other than 200 (`status`)
    CutShort,      ///< the body ended before its announced length, or the connection broke during it
    TooLarge,      ///< the body is larger than allowed
    Certificate,   ///< the https server's certificate could not be verified, or no secure connection came about
    NotStored,     ///< the file could not be stored (the caller's own failure, never set by downloadFile)
    Other,         ///< another failure: `libraryText` says which
  };
  Cause cause = Cause::None;
  long status = 0;          ///< the HTTP status, for Status
  std::string libraryText;  ///< the transfer library's own words (English), for every cause but None and Status
};

/// Fetches `address` ("http://host[:port]/path" or "https://...") into the file `targetPath`, always from the
/// server (no cache),
/// with the user agent "Korvel" and the system's proxy settings (http_proxy, no_proxy and the like). The body is
/// stored as received through a temporary file beside the target that is renamed over it on success.
/// An https server must show a certificate for its host name signed by a CA of `caFile` (PEM; empty: the system's
/// trust store); a download begun over https follows redirects only to https.
///
/// Returns true when the server answered 200 and the whole body (as long as announced) is stored. Returns false
/// when no connection could be made, the server's certificate could not be verified, the address could not be
/// opened, the status is other than 200, a read
/// failed, the body was cut short or one of `limits` was passed; the target is then left as it was and no
/// temporary file remains, and `failure` (when given) says why.
/// Throws AppError::fileCreate (naming `targetPath`) when the target cannot be created or written.
bool downloadFile(const std::string& address, const std::string& targetPath, const DownloadLimits& limits = {},
                  const std::string& caFile = "", DownloadFailure* failure = nullptr);

/// Removes the temporary files ("<targetPath>.XXXXXX") that downloads into `targetPath` left behind when the
/// program was killed during them.
void removeDownloadLeftovers(const std::string& targetPath);
