// The license agreement dialog (template 114) and the gate in front of Install and Extract.
#pragma once

#include <windows.h>

#include "package/package_definition.h"

namespace nv::ui::win32 {

// lParam of WM_INITDIALOG for LicenseDialogProc.
struct LicenseDialogState {
  const package::PackageDefinition& package;
  int& exitCode;  // 3 when the person declines
};

// WM_INITDIALOG shows the package's license text (empty when it has none) and returns TRUE,
// so that the default Cancel button gets the focus. Accept (1) ends the dialog with 1;
// Cancel, Esc and the close box (2) set the exit code to 3 and end it with 0.
INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the person to accept the package's license, in a modal dialog owned by owner, when
// the package has one. True when there is none or it was accepted; false when it was
// declined (exitCode is then 3) or the dialog could not be shown. Asked afresh every time.
[[nodiscard]] bool PassLicenseGate(HINSTANCE instance, HWND owner, const package::PackageDefinition& package,
                                   int& exitCode);

}  // namespace nv::ui::win32
