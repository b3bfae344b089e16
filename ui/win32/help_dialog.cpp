#include "ui/win32/help_dialog.h"

#include "ui/dialog_command.h"

namespace nv::ui::win32 {

INT_PTR CALLBACK HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // FALSE: no control gets the focus; Enter still presses the default Close button.
      return FALSE;
    case WM_COMMAND: {
      auto* exitCode = reinterpret_cast<int*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      int ignored = 0;
      if (HandleDialogCommand(exitCode ? *exitCode : ignored, LOWORD(wParam)) == DialogAction::EndDialog)
        ::EndDialog(dialog, kCancelledResult);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace nv::ui::win32
