// The command routine that the help, contents and main dialogs share.
#pragma once

namespace nv::ui {

// Command ids shared by the dialogs.
inline constexpr unsigned kCommandCancel = 2;    // Esc, the close box, Alt+F4, the help dialog's Close
inline constexpr unsigned kCommandInstall = 1002;
inline constexpr unsigned kCommandExtract = 1003;
inline constexpr unsigned kCommandClose = 1004;  // the main dialog's Close button

// The dialog result of a cancelled or closed dialog; also the exit code it leaves.
inline constexpr int kCancelledResult = 3;

enum class DialogAction {
  None,       // nothing happens
  EndDialog,  // end the dialog with kCancelledResult
  Install,    // the main dialog's Install
  Extract,    // the main dialog's Extract...
};

// Decides what a command does; a command that ends the dialog sets exitCode to 3 first.
[[nodiscard]] DialogAction HandleDialogCommand(int& exitCode, unsigned commandId);

}  // namespace nv::ui
