// Working folders over POSIX calls.
#include "platform/folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/fault_injection.h"
#include "platform/posix/path.h"

namespace nv::platform {

using posix::NativePath;

namespace {
// When SetFreeDiskSpaceQueryForTests has set this, FreeDiskSpace returns the function's answer
// instead of asking statvfs; nullptr means the real query.
FreeDiskSpaceQuery freeSpaceOverride = nullptr;
}

std::u16string TempFolderPath() {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* value = std::getenv("TMPDIR");
  return Utf8ToUtf16(value && *value ? value : "/tmp");
}

std::u16string NewGuidText() {
  unsigned char b[16];
  std::size_t have = 0;
  // getrandom may fill fewer bytes than asked or be interrupted, so the loop continues until all
  // 16 are in; any other failure gives an empty text.
  while (have < sizeof b) {
    const ssize_t n = ::getrandom(b + have, sizeof b - have, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    have += static_cast<std::size_t>(n);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the standard variant
  // 32 hex digits, 4 dashes, 2 braces and the terminating NUL make 39 characters.
  char text[39];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return Utf8ToUtf16(text);
}

CreateFolderResult CreatePrivateFolder(std::u16string_view path) {
  // An injected fault sets errno as a real failure would, so callers go down the same error path.
  if (NV_INJECT_FAULT(CreateFolder)) {
    errno = EIO;
    return CreateFolderResult::Failed;
  }
  // Mode 0700 leaves the folder to its owner only; a folder that already exists is reported apart
  // from other failures.
  if (::mkdir(NativePath(path).c_str(), 0700) == 0) return CreateFolderResult::Created;
  return errno == EEXIST ? CreateFolderResult::AlreadyExists : CreateFolderResult::Failed;
}

std::u16string CurrentFolder() {
  // With a null buffer and size 0, getcwd allocates the text itself, which must be released with
  // free.
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return {};
  std::u16string out = Utf8ToUtf16(cwd);
  std::free(cwd);
  return out;
}

bool SetCurrentFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(ChangeFolder)) {
    errno = EIO;
    return false;
  }
  // An empty path fails without calling chdir.
  return !path.empty() && ::chdir(NativePath(path).c_str()) == 0;
}

std::u16string AbsolutePath(std::u16string_view path) {
  if (path.empty()) return {};
  std::string native = NativePath(path);
  // A relative path is joined to the current folder first; if that cannot be read, the result is
  // empty.
  if (native[0] != '/') {
    const std::u16string cwd = CurrentFolder();
    if (cwd.empty()) return {};
    native = Utf16ToUtf8(cwd) + "/" + native;
  }
  // Resolve "." and ".." by name, as GetFullPathNameW does.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Using <= also handles the piece after the last slash. For "/a/./b/../c" the "." is skipped and
  // ".." drops b, leaving a and c, so the result is "/a/c"; a ".." at the root is dropped.
  while (start <= native.size()) {
    std::size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  // When every piece cancels out, the result is the root.
  return Utf8ToUtf16(out.empty() ? "/" : out);
}

bool FreeDiskSpace(std::uint64_t* bytes) {
  if (freeSpaceOverride) return freeSpaceOverride(bytes);
  struct statvfs info {};
  // Asks about the file system holding the current folder; f_bavail counts the blocks an
  // unprivileged user may use, in units of f_frsize.
  if (::statvfs(".", &info) != 0) return false;
  *bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

void SetFreeDiskSpaceQueryForTests(FreeDiskSpaceQuery query) { freeSpaceOverride = query; }

bool ListFolder(std::u16string_view path, std::vector<FolderItem>* items) {
  if (NV_INJECT_FAULT(List)) {
    errno = EIO;
    return false;
  }
  const std::string folder = NativePath(path);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // The list is cleared only after the folder has opened, so a failed open leaves items as they
  // were.
  items->clear();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // lstat describes a link itself rather than its target; an entry that vanished between readdir
    // and lstat is left out.
    if (::lstat((folder + "/" + name).c_str(), &st) != 0) continue;  // gone meanwhile
    FolderItem item;
    item.name = Utf8ToUtf16(name);
    item.isLink = S_ISLNK(st.st_mode);
    item.isFolder = S_ISDIR(st.st_mode);
    // A folder is protected when its owner lacks any of read, write or execute, a file when its
    // owner cannot write it, and a link never.
    item.isProtected = item.isFolder ? (st.st_mode & S_IRWXU) != S_IRWXU : !item.isLink && !(st.st_mode & S_IWUSR);
    items->push_back(std::move(item));
  }
  ::closedir(dir);
  return true;
}

bool MakeDeletable(std::u16string_view path) {
  if (NV_INJECT_FAULT(SetAttributes)) {
    errno = EIO;
    return false;
  }
  const std::string p = NativePath(path);
  struct stat st {};
  // Links are refused because chmod would change their target instead.
  if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  const mode_t add = S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
  // Keeps the existing permission and special bits and adds owner read and write, plus execute for
  // a folder so it can be entered and emptied.
  return ::chmod(p.c_str(), (st.st_mode & 07777) | add) == 0;
}

bool DeleteFileOrLink(std::u16string_view path) {
  if (NV_INJECT_FAULT(Delete)) {
    errno = EIO;
    return false;
  }
  // unlink removes a link, not what it points to.
  return ::unlink(NativePath(path).c_str()) == 0;
}

bool RemoveEmptyFolder(std::u16string_view path) {
  if (NV_INJECT_FAULT(Delete)) {
    errno = EIO;
    return false;
  }
  // rmdir fails on a folder that still holds entries.
  return ::rmdir(NativePath(path).c_str()) == 0;
}

bool DeleteAtRestart(std::u16string_view) {
  (void)NV_INJECT_FAULT(Delete);  // counted like every deletion; it never succeeds here
  return false;
}

}  // namespace nv::platform
