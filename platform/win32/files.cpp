// Files and folders over the Win32 kernel calls.
#include "platform/files.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/fault_injection.h"
#include "platform/win32/wide.h"

namespace nv::platform {

using win32::W;

namespace {
// H turns the integer kept in File back into a Win32 HANDLE.
HANDLE H(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

// This reads the code of the latest failure on this thread, including the ERROR_GEN_FAILURE set by
// an injected fault.
std::uint32_t LastError() { return ::GetLastError(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
// The current handle is closed before taking the other's, and the source is left at kInvalid so
// its destructor closes nothing.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kInvalid);
  }
  return *this;
}
File::~File() { Close(); }

// After the first call handle_ is kInvalid, so repeated calls and the destructor do nothing, and
// NV_FILE_CLOSED is counted once per opened handle.
void File::Close() {
  if (handle_ != kInvalid) {
    ::CloseHandle(H(handle_));
    NV_FILE_CLOSED();
  }
  handle_ = kInvalid;
}

File File::OpenForRead(std::u16string_view path) {
  // An injected fault sets a real error code so callers that read LastError see the same thing as
  // for a system failure.
  if (NV_INJECT_FAULT(Open)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return File();
  }
  const std::u16string p(path);
  // Other readers may open the file meanwhile, but writers are refused while this handle is open.
  HANDLE h = ::CreateFileW(W(p), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // A failed open returns a default File, and GetLastError still holds the reason.
  if (h == INVALID_HANDLE_VALUE) return File();
  NV_FILE_OPENED();
  return File(reinterpret_cast<std::intptr_t>(h));
}

File File::CreateForWrite(std::u16string_view path) {
  if (NV_INJECT_FAULT(Open)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return File();
  }
  const std::u16string p(path);
  // No sharing and CREATE_ALWAYS: an existing file is truncated and held exclusively.
  HANDLE h = ::CreateFileW(W(p), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return File();
  NV_FILE_OPENED();
  return File(reinterpret_cast<std::intptr_t>(h));
}

bool File::Read(void* buffer, std::size_t size, std::size_t* bytesRead) {
  *bytesRead = 0;
  if (NV_INJECT_FAULT(Read)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  auto* out = static_cast<char*>(buffer);
  while (*bytesRead < size) {
    // Each ReadFile call takes a DWORD count, so requests are cut into 1 GiB chunks: a 3 GiB
    // request takes three calls.
    const DWORD chunk = static_cast<DWORD>(size - *bytesRead > 0x40000000 ? 0x40000000 : size - *bytesRead);
    DWORD got = 0;
    if (!::ReadFile(H(handle_), out + *bytesRead, chunk, &got, nullptr)) return false;
    // Zero bytes read means end of file: the call still returns true with *bytesRead below size,
    // so callers must compare the count.
    if (got == 0) break;
    *bytesRead += got;
  }
  return true;
}

bool File::Write(const void* data, std::size_t size) {
  if (NV_INJECT_FAULT(Write)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
    DWORD put = 0;
    // A write that moves no bytes is treated as a failure, otherwise the loop would spin forever.
    if (!::WriteFile(H(handle_), in, chunk, &put, nullptr) || put == 0) return false;
    in += put;
    size -= put;
  }
  return true;
}

bool File::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
  if (NV_INJECT_FAULT(Seek)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  // Any origin other than Begin and Current is taken as FILE_END.
  const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER pos;
  if (!::SetFilePointerEx(H(handle_), distance, &pos, method)) return false;
  // newPosition may be null when the caller only moves the pointer.
  if (newPosition) *newPosition = static_cast<std::uint64_t>(pos.QuadPart);
  return true;
}

bool File::Size(std::uint64_t* size) const {
  if (NV_INJECT_FAULT(Seek)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  LARGE_INTEGER s;
  if (!::GetFileSizeEx(H(handle_), &s)) return false;
  *size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

bool File::SetTimesFromDos(std::uint16_t dosDate, std::uint16_t dosTime) {
  if (NV_INJECT_FAULT(SetTimes)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  FILETIME created, accessed, written;
  // The current times are read first so the last-access time can be written back unchanged.
  if (!::GetFileTime(H(handle_), &created, &accessed, &written)) return false;
  FILETIME local, utc;
  if (!::DosDateTimeToFileTime(dosDate, dosTime, &local)) return false;
  // DOS date and time are local time and are turned into UTC before being stored.
  if (!::LocalFileTimeToFileTime(&local, &utc)) return false;
  // The archive's time becomes both the creation and the last-write time.
  return ::SetFileTime(H(handle_), &utc, &accessed, &utc) != FALSE;
}

bool ApplyZipAttributes(std::u16string_view path, std::uint32_t externalAttributes) {
  if (NV_INJECT_FAULT(SetAttributes)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const std::u16string p(path);
  // The external attributes are passed unchanged as Windows attribute bits.
  return ::SetFileAttributesW(W(p), externalAttributes) != FALSE;
}

CreateFolderResult CreateFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(CreateFolder)) {
    ::SetLastError(ERROR_GEN_FAILURE);
    return CreateFolderResult::Failed;
  }
  const std::u16string p(path);
  if (::CreateDirectoryW(W(p), nullptr)) return CreateFolderResult::Created;
  const DWORD e = ::GetLastError();
  // Both codes map to AlreadyExists, so a plain file at the path looks the same as a folder here.
  return (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) ? CreateFolderResult::AlreadyExists
                                                                : CreateFolderResult::Failed;
}

bool FileExists(std::u16string_view path) {
  const std::u16string p(path);
  const DWORD a = ::GetFileAttributesW(W(p));
  // False for a folder and for any path whose attributes cannot be read.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(std::u16string_view path) {
  const std::u16string p(path);
  const DWORD a = ::GetFileAttributesW(W(p));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

#ifdef NV_FAULT_INJECTION
std::int64_t faults::SystemHandles() {
  // A process always holds some handles: 0 means the system does not count them (Wine).
  DWORD count = 0;
  // Yields -1 when the query fails or reports no handles.
  return ::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0 ? static_cast<std::int64_t>(count) : -1;
}
#endif

}  // namespace nv::platform
