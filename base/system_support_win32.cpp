// The shared helpers of the Windows sides of the seams.
#include "base/system_support.h"

// After windows.h: these need its types.
#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <vector>

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  // Two passes: the first call, with no buffer, returns the length in UTF-16 units and the second
  // fills that many. Empty text returns early because a call with a length of 0 fails.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), n);
  return result;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  // Same two passes as wide(). With flags 0 and no default character given, characters the ANSI
  // code page lacks come out as the system's default character.
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), n, nullptr, nullptr);
  return result;
}

// The C library's error number nearest to a system error, for the messages that name one.
int errnoOf(DWORD error) {
  // Any code not listed here falls through to EIO.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return EINVAL;
    default:
      return EIO;
  }
}

OwnerOnlySecurity::OwnerOnlySecurity() {
  HANDLE token = nullptr;
  // Without a token, descriptor_ stays nullptr and attributes_ stays unfilled. attributes() then
  // returns nullptr rather than the unfilled struct, and apply() returns false.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  DWORD size = 0;
  // This call only asks for the size. It is expected to fail for lack of a buffer; when it fails
  // for another reason, size stays 0, which the next test checks before the buffer is used.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  wchar_t* sid = nullptr;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    // Full access for the user and the system, inherited by what a folder holds; nothing from the parent.
    const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")(A;OICI;FA;;;SY)";
    // The SID string was allocated by the system; it is freed here, once it has been copied into
    // sddl.
    LocalFree(sid);
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
  }
  CloseHandle(token);
  attributes_.nLength = sizeof attributes_;
  // Points at descriptor_ even when that is nullptr; attributes() checks descriptor_ before
  // handing this out.
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity() {
  // The descriptor built from the SDDL text was allocated by the system and is freed with
  // LocalFree.
  if (descriptor_ != nullptr) LocalFree(descriptor_);
}

bool OwnerOnlySecurity::apply(const std::wstring& path) const {
  if (descriptor_ == nullptr) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  // acl points into descriptor_ and is not a copy, so it stays valid only as long as this object.
  if (!GetSecurityDescriptorDacl(descriptor_, &present, &acl, &defaulted)) return false;
  // The copy is needed because SetNamedSecurityInfoW takes a non-const name.
  std::wstring name = path;
  // The protected flag keeps the parent folder's entries from being inherited. Owner and group are
  // passed as nullptr and stay as they are.
  return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                               nullptr) == ERROR_SUCCESS;
}
