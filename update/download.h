#pragma once
// Fetching one file over HTTP for the update: the only place that speaks to the HTTP client library.

#include <string>

/// Fetches `address` ("http://host[:port]/path") into the file `targetPath`, always from the server (no cache),
/// with the user agent "Korvel" and the system's proxy settings (http_proxy, no_proxy and the like). The body is
/// stored as received through a temporary file beside the target that is renamed over it on success.
///
/// Returns true when the server answered 200 and the whole body (as long as announced) is stored. Returns false
/// when no connection could be made, the address could not be opened, the status is other than 200, a read
/// failed or the body was cut short; the target is then left as it was and no temporary file remains.
/// Throws AppError::fileCreate (naming `targetPath`) when the target cannot be created or written.
bool downloadFile(const std::string& address, const std::string& targetPath);
