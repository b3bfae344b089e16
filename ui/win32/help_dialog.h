// The command-line help dialog (template 108).
#pragma once

#include <windows.h>

namespace nv::ui::win32 {

// lParam of WM_INITDIALOG: the int that receives the exit code of a closing command.
INT_PTR CALLBACK HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace nv::ui::win32
