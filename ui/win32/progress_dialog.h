// The extraction progress dialog (template 110) and the centring of a window over its parent.
#pragma once

#include <windows.h>

#include "resources/resource_ids.h"

namespace nv::ui::win32 {

// The progress bar of dialog 110.
inline constexpr int kProgressBarId = IDC_PROGRESS_BAR;

// Where a window of size own goes to sit centred over parent: each half of the difference
// is a signed division that truncates toward zero (5 pixels wider: 2 pixels further left).
[[nodiscard]] POINT CenteredPosition(const RECT& parent, const RECT& own);

// Moves window centred over its parent (a pop-up's owner), to the top of the z-order
// without moving its owner, keeps its size, and shows it. Always TRUE.
BOOL CenterOnParent(HWND window);

// WM_INITDIALOG centres the dialog over its owner and returns TRUE; nothing else is handled.
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates dialog 110 modeless over owner; null on failure.
[[nodiscard]] HWND CreateProgressDialog(HINSTANCE instance, HWND owner);

}  // namespace nv::ui::win32
