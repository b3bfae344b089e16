// Shows the extraction progress dialog (110) at a given percentage for a while, centred on
// the screen, so that it can be photographed; the driver shows it only for the moment an
// extraction takes.
//   show_progress PERCENT MILLISECONDS
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "ui/win32/progress_dialog.h"

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  HWND dialog = nv::ui::win32::CreateProgressDialog(::GetModuleHandleW(nullptr), nullptr);
  if (!dialog) return 1;
  ::SendDlgItemMessageW(dialog, nv::ui::win32::kProgressBarId, PBM_SETPOS, std::atoi(argv[1]), 0);
  const DWORD end = ::GetTickCount() + static_cast<DWORD>(std::atoi(argv[2]));
  while (::GetTickCount() < end) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::Sleep(20);
  }
  ::DestroyWindow(dialog);
  return 0;
}
