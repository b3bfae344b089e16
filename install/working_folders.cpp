// Temporary, chosen and deleted working folders.
#include "install/working_folders.h"

#include "install/installer_command.h"
#include "platform/folders.h"
#include "resources/strings.h"

namespace nv::install {

// On success stores the new folder's path; on any failure *path is left unchanged.
bool CreateTempFolder(std::u16string* path) {
  const std::u16string temp = platform::TempFolderPath();
  const std::u16string guid = platform::NewGuidText();
  if (temp.empty() || guid.empty()) return false;
  std::u16string folder = JoinPath(temp, guid);
  // Any result other than Created counts as failure, including a folder of that name that already
  // exists, so an existing folder is never taken as the working folder.
  if (platform::CreatePrivateFolder(folder) != platform::CreateFolderResult::Created) return false;
  *path = std::move(folder);
  return true;
}

// *path is written only for Chosen. Only NoFileSystemPath shows a message; Cancelled and
// Unavailable return false silently.
bool BrowseForFolder(ui::UserInterface& ui, void* owner, std::u16string* path) {
  std::u16string chosen;
  switch (ui.BrowseForFolder(owner, &chosen)) {
    case ui::FolderChoice::Chosen:
      *path = std::move(chosen);
      return true;
    case ui::FolderChoice::NoFileSystemPath:
      ui.ShowMessage(owner, IDS_BAD_FOLDER, platform::MessageIcon::Warning);
      return false;
    case ui::FolderChoice::Cancelled:
    case ui::FolderChoice::Unavailable:
      break;
  }
  return false;
}

namespace {

// leftBehind may be null; the path is recorded only when scheduling the deletion at restart fails.
void DeleteLater(const std::u16string& path, std::vector<std::u16string>* leftBehind) {
  if (!platform::DeleteAtRestart(path) && leftBehind) leftBehind->push_back(path);
}

}  // namespace

// Walks depth first, removing contents before their folder. An entry that cannot be deleted is
// scheduled or recorded and does not fail the walk. Only a listing failure returns false, and that
// happens immediately, leaving later siblings and every parent folder in place.
bool DeleteFolderTree(std::u16string_view path, std::vector<std::u16string>* leftBehind) {
  std::vector<platform::FolderItem> items;
  if (!platform::ListFolder(path, &items)) return false;
  for (const auto& item : items) {
    const std::u16string child = JoinPath(path, item.name);
    if (item.isProtected && !item.isLink) platform::MakeDeletable(child);
    // A link to a folder is not descended into; it is removed as an entry by DeleteFileOrLink.
    if (item.isFolder && !item.isLink) {
      if (!DeleteFolderTree(child, leftBehind)) return false;
    } else if (!platform::DeleteFileOrLink(child)) {
      DeleteLater(child, leftBehind);
    }
  }
  const std::u16string folder(path);
  platform::MakeDeletable(folder);
  if (!platform::RemoveEmptyFolder(folder)) DeleteLater(folder, leftBehind);
  return true;
}

}  // namespace nv::install
