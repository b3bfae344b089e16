#include "ui/win32/license_dialog.h"

#include "resources/dialog_ids.h"
#include "resources/resource_ids.h"
#include "ui/dialog_model.h"

namespace nv::ui::win32 {

INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const auto* state = reinterpret_cast<const LicenseDialogState*>(lParam);
      if (!state) return TRUE;
      if (const auto text = ReadLicenseDisplayText(state->package)) {
        // Lift the edit control's limit: a long license is shown whole, never cut.
        ::SendDlgItemMessageW(dialog, IDC_LICENSE_TEXT, EM_SETLIMITTEXT, 0, 0);
        // 8-bit text in the system's ANSI code page: the system converts it.
        ::SetDlgItemTextA(dialog, IDC_LICENSE_TEXT, text->c_str());
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ::EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          if (auto* state = reinterpret_cast<LicenseDialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER)))
            state->exitCode = 3;
          ::EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

bool PassLicenseGate(HINSTANCE instance, HWND owner, const package::PackageDefinition& package, int& exitCode) {
  if (!HasLicense(package)) return true;
  LicenseDialogState state{package, exitCode};
  // Only an explicit Accept lets the operation go on: a dialog that could not be created
  // (-1) is no acceptance.
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_LICENSE), owner, LicenseDialogProc,
                           reinterpret_cast<LPARAM>(&state)) == 1;
}

}  // namespace nv::ui::win32
