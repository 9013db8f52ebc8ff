#include "update/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/error.h"
#include "base/platform.h"
#include "update/temp_file.h"

namespace {

// What the body callback needs: where the bytes go and why it stopped taking them.
struct Transfer {
  CURL* curl = nullptr;
  std::string targetPath;
  TempFile temp;
  curl_off_t written = 0;
  curl_off_t maxBytes = 0;  // 0: no limit
  bool badStatus = false;   // the server answered something other than 200
  bool tooLarge = false;    // the body went past maxBytes
  int fileErrno = 0;        // creating or writing the temporary file failed
};

// Creates the temporary file beside the target ("<target>.XXXXXX"); false with fileErrno set on failure.
bool createTemp(Transfer& t) {
  if (t.temp.create(t.targetPath)) return true;
  t.fileErrno = t.temp.error();
  return false;
}

size_t writeBody(char* data, size_t size, size_t count, void* userData) {
  auto& t = *static_cast<Transfer*>(userData);
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    t.badStatus = true;
    return 0;  // aborts the transfer: an error page is no file
  }
  const size_t length = size * count;
  if (t.maxBytes > 0 && t.written + static_cast<curl_off_t>(length) > t.maxBytes) {
    t.tooLarge = true;
    return 0;  // an endless or oversized body ends here; what was stored is removed
  }
  if (!t.temp.isOpen() && !createTemp(t)) return 0;
  if (!t.temp.write(data, length)) {
    t.fileErrno = t.temp.error();
    return 0;
  }
  t.written += static_cast<curl_off_t>(length);
  return length;
}

// Why the transfer failed: the server's status first (an error page is cut off by writeBody), then the bounds,
// then what the library reports.
DownloadFailure failureOf(CURLcode rc, const Transfer& t, long status, curl_off_t announced, const char* errorText) {
  using Cause = DownloadFailure::Cause;
  DownloadFailure f;
  f.libraryText = *errorText != '\0' ? errorText : curl_easy_strerror(rc);
  if (t.badStatus || (rc == CURLE_OK && status != 200)) {
    f.cause = Cause::Status;
    f.status = status;
    f.libraryText.clear();
  } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    f.cause = Cause::TooLarge;
  } else if (rc == CURLE_OK) {
    f.cause = Cause::CutShort;
    f.libraryText = "received " + std::to_string(t.written) + " of " + std::to_string(announced) + " bytes";
  } else {
    switch (rc) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        f.cause = Cause::HostNotFound;
        break;
      case CURLE_COULDNT_CONNECT:
        f.cause = Cause::Refused;
        break;
      case CURLE_OPERATION_TIMEDOUT:
        f.cause = Cause::TimedOut;
        break;
      case CURLE_PARTIAL_FILE:
      case CURLE_RECV_ERROR:
        f.cause = Cause::CutShort;
        break;
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
        f.cause = Cause::Certificate;
        break;
      default:
        f.cause = Cause::Other;
        break;
    }
  }
  return f;
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool downloadFile(const std::string& address, const std::string& targetPath, const DownloadLimits& limits,
                  const std::string& caFile, DownloadFailure* failure) {
  globalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    if (failure) *failure = {DownloadFailure::Cause::Other, 0, "the transfer library could not be started"};
    return false;
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  headers.reset(curl_slist_append(headers.release(), "Cache-Control: no-cache"));
  headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));

  Transfer t;
  t.curl = curl.get();
  t.targetPath = targetPath;
  t.maxBytes = limits.maxBytes;

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Korvel");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 1024L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);  // as the platform's client does
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  const bool secure = address.size() >= 8 && std::equal(address.begin(), address.begin() + 8, "https://",
                                                        [](char a, char b) { return std::tolower(a) == b; });
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  // Refuses an announced length over the limit before any byte is stored; writeBody counts the rest.
  if (limits.maxBytes > 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  char errorText[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode rc = curl_easy_perform(c);

  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t announced = -1;
  curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

  bool ok = rc == CURLE_OK && !t.badStatus && !t.tooLarge && t.fileErrno == 0 && status == 200 &&
            (announced < 0 || announced == t.written);
  // An empty body never reaches the callback; the file is still created.
  if (ok && !t.temp.isOpen() && !createTemp(t)) ok = false;
  if (t.temp.isOpen() && !t.temp.close() && t.fileErrno == 0 && ok) {
    t.fileErrno = t.temp.error();
    ok = false;
  }
  if (ok && !t.temp.moveTo(targetPath)) {
    t.fileErrno = t.temp.error();
    ok = false;
  }
  if (!ok && !t.temp.path().empty()) std::remove(t.temp.path().c_str());
  if (t.fileErrno != 0) throw AppError::fileCreate(targetPath, t.fileErrno);
  if (failure) *failure = ok ? DownloadFailure{} : failureOf(rc, t, status, announced, errorText);
  return ok;
}

void removeDownloadLeftovers(const std::string& targetPath) {
  namespace fs = std::filesystem;
  const fs::path target = nativePath(targetPath);
  const std::string prefix = fromNativePath(target.filename()) + ".";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path().empty() ? "." : target.parent_path(), ec)) {
    const std::string name = fromNativePath(entry.path().filename());
    // mkstemp's six letters and digits after the target's name.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + prefix.size(), name.end(),
                     [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
      continue;
    if (entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
  }
}
