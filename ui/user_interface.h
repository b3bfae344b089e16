// What the program shows a person. Windows implements it with dialogs and message boxes
// from the resources; the POSIX build with a console that writes to standard output and
// standard error. The layers below never see a window handle: owners travel as void*.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace nv::archive {
class PackageArchive;
}
namespace nv::package {
class PackageDefinition;
}

namespace nv::ui {

// What the folder browser gave.
enum class FolderChoice {
  Chosen,            // a file-system folder; its path was stored
  Cancelled,         // the person cancelled
  NoFileSystemPath,  // the chosen item is not a file-system folder
  Unavailable,       // this front end has no folder browser, or it could not start
};

// The extraction progress dialog (110): shown, centred over its owner, when it is opened;
// destroyed with this object.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  // Moves the bar to percent (0 to 100).
  virtual void SetPercent(int percent) = 0;
};

// The package as the dialog mode presents it.
struct PackageSummary {
  std::u16string name;
  std::u16string version;
  std::u16string description;
  // What the Windows main dialog shows and works on (null or empty for front ends that only
  // print the summary): the program's archive, its loaded definition, and the way into the
  // installation driver, called with the dialog as owner: install (true) or extract (false),
  // returning the driver's result.
  const archive::PackageArchive* archive = nullptr;
  const package::PackageDefinition* package = nullptr;
  std::function<int(void* owner, bool install)> runPackage;
};

// Every operation beyond the messages and the help has the behaviour of a front end
// without windows as its default: no dialog, no browser, no progress, no tray icon.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A modal message box with text textId and caption 1 from the string table.
  virtual void ShowMessage(void* owner, std::uint32_t textId, platform::MessageIcon icon) = 0;
  // A modal message box with the given text and caption 1.
  virtual void ShowText(void* owner, std::u16string_view text, platform::MessageIcon icon) {
    platform::ShowMessageBox(owner, text, LoadText(1), icon);
  }
  // A text of the string table in the language the system chooses; empty when missing.
  [[nodiscard]] virtual std::u16string LoadText(std::uint32_t) { return {}; }

  // Shows the command-line help until it is closed; closing it goes through
  // HandleDialogCommand, so exitCode may change.
  virtual void RunHelpDialog(int& exitCode) = 0;

  // The dialog mode: shows the package until the person is done; exitCode keeps what the
  // dialog leaves in it. False when this front end has no main dialog.
  [[nodiscard]] virtual bool RunMainDialog(const PackageSummary&, int&) { return false; }

  // The folder browser (title string 300), owned by owner.
  [[nodiscard]] virtual FolderChoice BrowseForFolder(void*, std::u16string*) { return FolderChoice::Unavailable; }

  // Opens the progress dialog over owner; null when this front end shows none or it
  // cannot be created.
  [[nodiscard]] virtual std::unique_ptr<ProgressDisplay> OpenProgress(void*) { return nullptr; }

  // Loads the program icon at the small and the default size; they live as long as this
  // object. The small one is the tray icon's.
  virtual void LoadProgramIcons() {}

  // The tray icon shown while the installation program runs: owner's (the desktop's when
  // null), id 0, the small program icon, tip as its tooltip (cut with "..." when longer than
  // the tip holds; caption 1 when empty).
  virtual void AddTrayIcon(void*, std::u16string_view) {}
  virtual void RemoveTrayIcon(void*) {}

  // Takes every message waiting in the thread's queue and dispatches it.
  virtual void DispatchPendingMessages() {}

  // The owner window while the installation program runs: minimised and hidden; shown and
  // restored again; destroyed (which ends the main dialog). Nothing happens for null.
  virtual void HideOwner(void*) {}
  virtual void RestoreOwner(void*) {}
  virtual void DestroyOwner(void*) {}

  // Files and folders that stay behind after a working folder was deleted.
  virtual void ReportLeftBehind(std::span<const std::u16string>) {}
};

// The front end of this build. instance is the module instance handle on Windows.
[[nodiscard]] std::unique_ptr<UserInterface> CreateUserInterface(void* instance);

}  // namespace nv::ui
