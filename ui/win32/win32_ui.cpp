// The Windows front end: resources, message boxes and dialogs.
#include <windows.h>

#include <string>

#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/user_interface.h"
#include "ui/win32/help_dialog.h"

namespace nv::ui {

namespace {

std::u16string LoadResourceString(HINSTANCE instance, UINT id) {
  // Strings may be long (32,767 characters); ask for a pointer into the resource rather
  // than copy into a fixed buffer.
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(n));
}

class Win32Interface final : public UserInterface {
 public:
  explicit Win32Interface(HINSTANCE instance) : instance_(instance) {}

  void ShowMessage(void* owner, std::uint32_t textId, platform::MessageIcon icon) override {
    platform::ShowMessageBox(owner, LoadResourceString(instance_, textId), LoadResourceString(instance_, IDS_CAPTION),
                             icon);
  }

  void RunHelpDialog(int& exitCode) override {
    ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_HELP), ::GetDesktopWindow(), win32::HelpDialogProc,
                      reinterpret_cast<LPARAM>(&exitCode));
  }

 private:
  HINSTANCE instance_;
};

}  // namespace

std::unique_ptr<UserInterface> CreateUserInterface(void* instance) {
  return std::make_unique<Win32Interface>(static_cast<HINSTANCE>(instance ? instance : ::GetModuleHandleW(nullptr)));
}

}  // namespace nv::ui
