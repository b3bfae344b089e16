// A modal message box.
#include "platform/message_box.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace nv::platform {

// Only an OK button is offered, so the box's answer is dropped; owner may be null for a box with
// no owner window.
void ShowMessageBox(void* owner, std::u16string_view text, std::u16string_view caption, MessageIcon icon) {
  UINT style = MB_OK;
  switch (icon) {
    case MessageIcon::Error: style |= MB_ICONERROR; break;
    case MessageIcon::Warning: style |= MB_ICONWARNING; break;
    case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
    case MessageIcon::None: break;
  }
  // The copies give W the terminated strings that MessageBoxW needs.
  const std::u16string t(text), c(caption);
  ::MessageBoxW(static_cast<HWND>(owner), win32::W(t), win32::W(c), style);
}

}  // namespace nv::platform
