// What the program shows a person. Windows implements it with dialogs and message boxes
// from the resources; the POSIX build with a console that writes to standard output and
// standard error. The layers below never see a window handle: owners travel as void*.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/message_box.h"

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
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A modal message box with text textId and caption 1 from the string table.
  virtual void ShowMessage(void* owner, std::uint32_t textId, platform::MessageIcon icon) = 0;
  // A modal message box with the given text and caption 1.
  virtual void ShowText(void* owner, std::u16string_view text, platform::MessageIcon icon) = 0;
  // A text of the string table in the language the system chooses; empty when missing.
  [[nodiscard]] virtual std::u16string LoadText(std::uint32_t textId) = 0;

  // Shows the command-line help until it is closed; closing it goes through
  // HandleDialogCommand, so exitCode may change.
  virtual void RunHelpDialog(int& exitCode) = 0;

  // The dialog mode: shows the package until the person is done; exitCode keeps what the
  // dialog leaves in it. False when this front end has no main dialog.
  [[nodiscard]] virtual bool RunMainDialog(const PackageSummary& summary, int& exitCode) = 0;

  // The folder browser (title string 300), owned by owner.
  [[nodiscard]] virtual FolderChoice BrowseForFolder(void* owner, std::u16string* path) = 0;

  // Opens the progress dialog over owner; null when this front end shows none or it
  // cannot be created.
  [[nodiscard]] virtual std::unique_ptr<ProgressDisplay> OpenProgress(void* owner) = 0;

  // Loads the program icon at the small and the default size; they live as long as this
  // object. The small one is the tray icon's.
  virtual void LoadProgramIcons() = 0;

  // The tray icon shown while the installation program runs: owner's (the desktop's when
  // null), id 0, the small program icon, tip as its tooltip (cut with "..." when longer than
  // the tip holds; caption 1 when empty).
  virtual void AddTrayIcon(void* owner, std::u16string_view tip) = 0;
  virtual void RemoveTrayIcon(void* owner) = 0;

  // Takes every message waiting in the thread's queue and dispatches it.
  virtual void DispatchPendingMessages() = 0;

  // The owner window while the installation program runs: minimised and hidden; shown and
  // restored again; destroyed (which ends the main dialog). Nothing happens for null.
  virtual void HideOwner(void* owner) = 0;
  virtual void RestoreOwner(void* owner) = 0;
  virtual void DestroyOwner(void* owner) = 0;

  // Files and folders that stay behind after a working folder was deleted.
  virtual void ReportLeftBehind(std::span<const std::u16string> paths) = 0;
};

// The front end of this build. instance is the module instance handle on Windows.
[[nodiscard]] std::unique_ptr<UserInterface> CreateUserInterface(void* instance);

}  // namespace nv::ui
