// Working folders: the temporary path, GUID names, the current directory, free disk space,
// and the pieces of a folder-tree removal (listing, attributes, deletion now or at restart).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace nv::platform {

// The user's folder for temporary files (GetTempPathW; on POSIX $TMPDIR, else /tmp), as
// the system gives it, possibly with a trailing separator. Empty when it cannot be had.
[[nodiscard]] std::u16string TempFolderPath();

// A fresh GUID in its registry text form: "{" 8-4-4-4-12 upper-case hex digits "}", 38
// characters. Empty when no GUID can be made.
[[nodiscard]] std::u16string NewGuidText();

// Creates one folder that only its maker may use: default security on Windows (the
// temporary folder's inherited, per-user rights), mode 0700 on POSIX.
[[nodiscard]] CreateFolderResult CreatePrivateFolder(std::u16string_view path);

// The current directory; empty when it cannot be read.
[[nodiscard]] std::u16string CurrentFolder();
[[nodiscard]] bool SetCurrentFolder(std::u16string_view path);

// path made absolute against the current directory (GetFullPathNameW on Windows; on POSIX
// joined to the current directory with "." and ".." resolved by name). An absolute path
// comes back normalised the same way; empty input or a failure gives an empty result.
[[nodiscard]] std::u16string AbsolutePath(std::u16string_view path);

// Free bytes available to the calling user on the disk of the current directory
// (GetDiskFreeSpaceExW with no directory; statvfs on POSIX). False when unknown.
[[nodiscard]] bool FreeDiskSpace(std::uint64_t* bytes);

// Tests replace the answer of FreeDiskSpace with their own; null restores the system's.
using FreeDiskSpaceQuery = bool (*)(std::uint64_t* bytes);
void SetFreeDiskSpaceQueryForTests(FreeDiskSpaceQuery query);

// One entry of a folder, "." and ".." left out.
struct FolderItem {
  std::u16string name;
  bool isFolder = false;
  // A symbolic link or junction: removed itself, never followed.
  bool isLink = false;
  // Protected against deletion by its attributes: read-only or system on Windows (hidden
  // alone does not count); on POSIX a file without owner write permission, a folder without
  // owner read, write and search permission.
  bool isProtected = false;
};

// Lists a folder. False when its contents cannot be listed.
[[nodiscard]] bool ListFolder(std::u16string_view path, std::vector<FolderItem>* items);

// Lifts what protects a file or folder from deletion (FILE_ATTRIBUTE_NORMAL; on POSIX owner
// read and write, and search for a folder).
bool MakeDeletable(std::u16string_view path);

// Deletes a file or a link (a link to a folder included) without following it.
[[nodiscard]] bool DeleteFileOrLink(std::u16string_view path);
// Removes an empty folder.
[[nodiscard]] bool RemoveEmptyFolder(std::u16string_view path);
// Asks the system to delete a file or empty folder at the next restart (MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT). POSIX has no such request: always false.
[[nodiscard]] bool DeleteAtRestart(std::u16string_view path);

}  // namespace nv::platform
