// The working folders of the driver: the temporary folder an installation runs in, the
// folder a person picks for an extraction, and the removal of a folder with its contents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/user_interface.h"

namespace nv::install {

// Creates a new folder named after a fresh GUID ("{...}", 38 characters) in the user's
// temporary folder, accessible to its maker only, and stores its path. The path may exceed
// 260 characters where the system allows it. False, with nothing created, when the
// temporary path or a GUID cannot be had or the folder cannot be created (an existing
// folder of that name included).
[[nodiscard]] bool CreateTempFolder(std::u16string* path);

// Lets a person pick the folder to extract to. False when cancelled, when the system has no
// folder browser, or when the choice has no file-system path (then message 1002 with the
// owner and the warning icon).
[[nodiscard]] bool BrowseForFolder(ui::UserInterface& ui, void* owner, std::u16string* path);

// Deletes a folder and everything in it, contents first. Read-only and system files and
// folders are made deletable first; links are removed, never followed. A file or folder that
// cannot be deleted now is handed to the system for deletion at the next restart; where
// even that fails (always on POSIX) its path is added to *leftBehind (when given). False
// when a folder's contents cannot be listed: the walk stops there and that folder and the
// rest stay.
[[nodiscard]] bool DeleteFolderTree(std::u16string_view path, std::vector<std::u16string>* leftBehind = nullptr);

}  // namespace nv::install
