// Files and folders over POSIX calls.
#include "platform/files.h"

#include <cerrno>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/fault_injection.h"
#include "platform/posix/path.h"

namespace nv::platform {

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

// The source is left at kInvalid, so only one destructor ever closes the descriptor.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kInvalid);
  }
  return *this;
}
File::~File() { Close(); }

// Safe to call twice. NV_FILE_CLOSED runs only for a real descriptor, so the OpenFiles count
// matches the NV_FILE_OPENED calls.
void File::Close() {
  if (handle_ != kInvalid) {
    ::close(static_cast<int>(handle_));
    NV_FILE_CLOSED();
  }
  handle_ = kInvalid;
}

File File::OpenForRead(std::u16string_view path) {
  // An injected fault skips the system call and sets errno to EIO, so LastError reports it like a
  // real failure.
  if (NV_INJECT_FAULT(Open)) {
    errno = EIO;
    return File();
  }
  const int fd = ::open(posix::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return File();
  struct stat st {};
  // open with O_RDONLY succeeds on a folder, so fstat is used to refuse folders. The error is
  // saved before close can overwrite errno. If fstat itself fails, st stays zeroed, S_ISDIR is
  // false, and fstat's errno is kept.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int saved = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = saved;
    return File();
  }
  NV_FILE_OPENED();
  return File(fd);
}

File File::CreateForWrite(std::u16string_view path) {
  if (NV_INJECT_FAULT(Open)) {
    errno = EIO;
    return File();
  }
  const std::string native = posix::NativePath(path);
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // EACCES here can come from an existing file without write permission. It is unlinked and opened
  // once more; if unlink fails, fd stays negative and errno is the error from unlink.
  if (fd < 0 && errno == EACCES) {
    // Windows replaces a read-only file that CREATE_ALWAYS meets only when allowed; here a
    // read-only file left by an earlier extraction is replaced the same way a writable one is.
    if (::unlink(native.c_str()) == 0) fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) return File();
  NV_FILE_OPENED();
  return File(fd);
}

bool File::Read(void* buffer, std::size_t size, std::size_t* bytesRead) {
  *bytesRead = 0;
  if (!IsOpen()) {
    errno = EBADF;
    return false;
  }
  if (NV_INJECT_FAULT(Read)) {
    errno = EIO;
    return false;
  }
  auto* out = static_cast<char*>(buffer);
  // Reads until size bytes have arrived or the file ends, retrying after EINTR. So true with
  // *bytesRead below size happens only at the end of the file.
  while (*bytesRead < size) {
    const ssize_t got = ::read(static_cast<int>(handle_), out + *bytesRead, size - *bytesRead);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    *bytesRead += static_cast<std::size_t>(got);
  }
  return true;
}

bool File::Write(const void* data, std::size_t size) {
  if (!IsOpen()) {
    errno = EBADF;
    return false;
  }
  if (NV_INJECT_FAULT(Write)) {
    errno = EIO;
    return false;
  }
  const auto* in = static_cast<const char*>(data);
  // A short write moves in forward and shrinks size until everything is written; EINTR is retried.
  while (size > 0) {
    const ssize_t put = ::write(static_cast<int>(handle_), in, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    in += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool File::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
  if (NV_INJECT_FAULT(Seek)) {
    errno = EIO;
    return false;
  }
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
  if (pos < 0) return false;
  if (newPosition) *newPosition = static_cast<std::uint64_t>(pos);
  return true;
}

bool File::Size(std::uint64_t* size) const {
  // Counted as a Seek operation for fault injection, as the Operation list says.
  if (NV_INJECT_FAULT(Seek)) {
    errno = EIO;
    return false;
  }
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool File::SetTimesFromDos(std::uint16_t dosDate, std::uint16_t dosTime) {
  if (NV_INJECT_FAULT(SetTimes)) {
    errno = EIO;
    return false;
  }
  std::tm local{};
  // The DOS date counts years from 1980 in 7 bits, while tm_year counts from 1900, hence the + 80.
  // Seconds are stored in 2-second units. Example: dosTime 0x6C9F gives hour 13, minute 36 and
  // second 31 * 2 = 62, which the check below refuses.
  local.tm_year = ((dosDate >> 9) & 0x7F) + 80;
  local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  local.tm_mday = dosDate & 0x1F;
  local.tm_hour = (dosTime >> 11) & 0x1F;
  local.tm_min = (dosTime >> 5) & 0x3F;
  local.tm_sec = (dosTime & 0x1F) * 2;
  // Lets mktime work out whether daylight saving time applies to this local time.
  local.tm_isdst = -1;
  // The DOS fields admit values no calendar has (month 0 or 13, day 0, hour 24); refuse them
  // as the Windows conversion does instead of letting mktime roll them over.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
      local.tm_sec > 59) {
    errno = EINVAL;
    return false;
  }
  const std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return false;
  struct timespec times[2];
  // With UTIME_OMIT, tv_sec is ignored and the access time stays as it is. Only the modification
  // time (times[1]) is set on POSIX.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // last access stays
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  return ::futimens(static_cast<int>(handle_), times) == 0;
}

bool ApplyZipAttributes(std::u16string_view path, std::uint32_t externalAttributes) {
  if (NV_INJECT_FAULT(SetAttributes)) {
    errno = EIO;
    return false;
  }
  const std::string native = posix::NativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return false;
  // Starts from the file's current permission bits, which are kept when the high word is 0.
  mode_t mode = st.st_mode & 0777;
  // Made by a Unix zip: the high word holds st_mode; take only the permission bits, never
  // set-id or sticky bits.
  const std::uint32_t unixMode = externalAttributes >> 16;
  if (unixMode != 0) mode = unixMode & 0777;
  // Example: 0x81A40001 has a high word of 0x81A4, octal 0100644; masking gives 0644, and the
  // read-only bit then gives 0444.
  if (externalAttributes & 0x01) mode &= ~static_cast<mode_t>(0222);  // FILE_ATTRIBUTE_READONLY
  return ::chmod(native.c_str(), mode) == 0;
}

CreateFolderResult CreateFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(CreateFolder)) {
    errno = EIO;
    return CreateFolderResult::Failed;
  }
  // The 0777 mode is reduced by the process umask.
  if (::mkdir(posix::NativePath(path).c_str(), 0777) == 0) return CreateFolderResult::Created;
  // EEXIST is reported for a file of that name as well as for a folder, so callers cannot tell the
  // two apart from this result.
  return errno == EEXIST ? CreateFolderResult::AlreadyExists : CreateFolderResult::Failed;
}

bool FileExists(std::u16string_view path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as a file; FolderExists
  // likewise counts a link to a folder.
  return ::stat(posix::NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::u16string_view path) {
  struct stat st {};
  return ::stat(posix::NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#ifdef NV_FAULT_INJECTION
// Entries starting with "." are skipped, which leaves out "." and "..". The count then loses one
// for the descriptor that opendir holds while listing.
std::int64_t faults::SystemHandles() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  std::int64_t n = 0;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n - 1;  // the listing's own descriptor
}
#endif

}  // namespace nv::platform
