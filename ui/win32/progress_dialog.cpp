/*
 * Creates the modeless progress dialog and centres windows over their parent. The dialog procedure
 * calls CenterOnParent on WM_INITDIALOG, which measures both window rectangles and moves the
 * dialog to the point CenteredPosition gives.
 */
#include "ui/win32/progress_dialog.h"

#include <commctrl.h>

#include "resources/resource_ids.h"

namespace nv::ui::win32 {

POINT CenteredPosition(const RECT& parent, const RECT& own) {
  const LONG parentWidth = parent.right - parent.left, parentHeight = parent.bottom - parent.top;
  const LONG ownWidth = own.right - own.left, ownHeight = own.bottom - own.top;
  return POINT{parent.left + (parentWidth - ownWidth) / 2, parent.top + (parentHeight - ownHeight) / 2};
}

BOOL CenterOnParent(HWND window) {
  RECT parent{}, own{};
  HWND parentWindow = ::GetParent(window);
  // With no parent or owner, the window is centred over the desktop window instead.
  if (!parentWindow) parentWindow = ::GetDesktopWindow();
  ::GetWindowRect(parentWindow, &parent);
  ::GetWindowRect(window, &own);
  // SWP_NOSIZE makes SetWindowPos ignore the zero width and height, so only the position computed
  // here changes.
  const POINT at = CenteredPosition(parent, own);
  ::SetWindowPos(window, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
  ::ShowWindow(window, SW_SHOW);
  return TRUE;
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterOnParent(dialog);
    return TRUE;
  }
  return FALSE;
}

HWND CreateProgressDialog(HINSTANCE instance, HWND owner) {
  // The progress bar's window class comes from the common controls.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  // The zero creation parameter goes nowhere, because ProgressDialogProc ignores lParam.
  return ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner, ProgressDialogProc, 0);
}

}  // namespace nv::ui::win32
