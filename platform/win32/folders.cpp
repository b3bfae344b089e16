// Working folders over the Win32 kernel and COM calls.
#include "platform/folders.h"

#include <windows.h>
#include <objbase.h>

#include "platform/fault_injection.h"
#include "platform/win32/wide.h"

namespace nv::platform {

using win32::U;
using win32::W;

namespace {
// When set, FreeDiskSpace returns this function's answer instead of asking the system; setting
// null restores the real query.
FreeDiskSpaceQuery freeSpaceOverride = nullptr;

// Calls that fill a buffer and report the size they need when it is too small.
template <typename Fill>
std::u16string GrowingBuffer(Fill fill) {
  // fill returns the length without terminator when it fits, or the size needed with terminator
  // when not: a 300-unit path in the first 262-unit buffer returns 301, the buffer grows to 302,
  // and the second call returns 300.
  std::wstring buffer(MAX_PATH + 2, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = fill(static_cast<DWORD>(buffer.size()), buffer.data());
    // Zero means the call failed, which the caller sees as an empty string.
    if (n == 0) return {};
    if (n < buffer.size()) return U(buffer.c_str(), n);
    buffer.assign(n + 1, L'\0');
  }
  // After four tries with a needed size that keeps changing, an empty string is returned as for a
  // failure.
  return {};
}
}  // namespace

std::u16string TempFolderPath() {
  return GrowingBuffer([](DWORD size, wchar_t* data) { return ::GetTempPathW(size, data); });
}

std::u16string NewGuidText() {
  GUID guid{};
  if (FAILED(::CoCreateGuid(&guid))) return {};
  wchar_t text[40] = {};
  // The braced GUID text is 38 characters, so with its terminator the call must report 39; any
  // other count gives an empty string.
  if (::StringFromGUID2(guid, text, 40) != 39) return {};
  return U(text);
}

CreateFolderResult CreatePrivateFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(CreateFolder)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return CreateFolderResult::Failed;
  }
  const std::u16string p(path);
  if (::CreateDirectoryW(W(p), nullptr)) return CreateFolderResult::Created;
  // Unlike CreateFolder, only ERROR_ALREADY_EXISTS counts as already existing.
  return ::GetLastError() == ERROR_ALREADY_EXISTS ? CreateFolderResult::AlreadyExists : CreateFolderResult::Failed;
}

std::u16string CurrentFolder() {
  return GrowingBuffer([](DWORD size, wchar_t* data) { return ::GetCurrentDirectoryW(size, data); });
}

bool SetCurrentFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(ChangeFolder)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  // An empty path fails without calling the system, so no last error is set for it.
  if (path.empty()) return false;
  const std::u16string p(path);
  return ::SetCurrentDirectoryW(W(p)) != 0;
}

std::u16string AbsolutePath(std::u16string_view path) {
  // An empty path gives an empty result, the same as a failure.
  if (path.empty()) return {};
  const std::u16string p(path);
  return GrowingBuffer([&p](DWORD size, wchar_t* data) { return ::GetFullPathNameW(W(p), size, data, nullptr); });
}

bool FreeDiskSpace(std::uint64_t* bytes) {
  if (freeSpaceOverride) return freeSpaceOverride(bytes);
  ULARGE_INTEGER available{};
  // A null folder asks about the drive of the current folder, and the value is the space available
  // to this user.
  if (!::GetDiskFreeSpaceExW(nullptr, &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

void SetFreeDiskSpaceQueryForTests(FreeDiskSpaceQuery query) { freeSpaceOverride = query; }

bool ListFolder(std::u16string_view path, std::vector<FolderItem>* items) {
  if (NV_INJECT_FAULT(List)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  std::u16string pattern(path);
  // A separator is added only when missing: "C:\dir" and "C:\dir\" both become "C:\dir\*", and an
  // empty path becomes "\*".
  if (pattern.empty() || (pattern.back() != u'\\' && pattern.back() != u'/')) pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(W(pattern), &found);
  // items is left untouched if the search cannot start and is cleared only once it has.
  if (search == INVALID_HANDLE_VALUE) return false;
  items->clear();
  do {
    const std::u16string name = U(found.cFileName);
    // The entries for the folder itself and its parent are skipped.
    if (name == u"." || name == u"..") continue;
    FolderItem item;
    item.name = name;
    item.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a folder also carries the folder flag, so both can be true.
    item.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    item.isProtected = (found.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) != 0;
    items->push_back(std::move(item));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}

bool MakeDeletable(std::u16string_view path) {
  if (NV_INJECT_FAULT(SetAttributes)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const std::u16string p(path);
  // FILE_ATTRIBUTE_NORMAL removes read-only, hidden and system flags, which would otherwise stop
  // the delete calls.
  return ::SetFileAttributesW(W(p), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool DeleteFileOrLink(std::u16string_view path) {
  if (NV_INJECT_FAULT(Delete)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const std::u16string p(path);
  const DWORD attributes = ::GetFileAttributesW(W(p));
  // A link to a folder (a junction or a directory symbolic link) goes with RemoveDirectory,
  // which removes the link and leaves its target alone.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return ::RemoveDirectoryW(W(p)) != 0;
  // Paths whose attributes cannot be read also go to DeleteFileW.
  return ::DeleteFileW(W(p)) != 0;
}

bool RemoveEmptyFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(Delete)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const std::u16string p(path);
  // Fails when the folder still holds anything.
  return ::RemoveDirectoryW(W(p)) != 0;
}

bool DeleteAtRestart(std::u16string_view path) {
  if (NV_INJECT_FAULT(Delete)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const std::u16string p(path);
  // A null target with this flag registers the path for deletion at the next restart and deletes
  // nothing now.
  if (!::MoveFileExW(W(p), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
  NV_DELETION_SCHEDULED(p);
  return true;
}

}  // namespace nv::platform
