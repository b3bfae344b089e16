// The Windows front end: resources, message boxes, dialogs, the folder browser, the tray
// icon and the message pump while the installation program runs.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/user_interface.h"
#include "ui/win32/help_dialog.h"
#include "ui/win32/main_dialog.h"
#include "ui/win32/progress_dialog.h"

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

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

class Win32Progress final : public ProgressDisplay {
 public:
  explicit Win32Progress(HWND dialog) : dialog_(dialog) {}
  ~Win32Progress() override { ::DestroyWindow(dialog_); }
  void SetPercent(int percent) override {
    ::SendDlgItemMessageW(dialog_, win32::kProgressBarId, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  }

 private:
  HWND dialog_;
};

class Win32Interface final : public UserInterface {
 public:
  explicit Win32Interface(HINSTANCE instance) : instance_(instance) {}
  ~Win32Interface() override {
    if (largeIcon_) ::DestroyIcon(largeIcon_);
    if (smallIcon_) ::DestroyIcon(smallIcon_);
  }

  void ShowMessage(void* owner, std::uint32_t textId, platform::MessageIcon icon) override {
    ShowText(owner, LoadText(textId), icon);
  }

  void ShowText(void* owner, std::u16string_view text, platform::MessageIcon icon) override {
    platform::ShowMessageBox(owner, text, LoadText(IDS_CAPTION), icon);
  }

  std::u16string LoadText(std::uint32_t textId) override { return LoadResourceString(instance_, textId); }

  void RunHelpDialog(int& exitCode) override {
    ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_HELP), ::GetDesktopWindow(), win32::HelpDialogProc,
                      reinterpret_cast<LPARAM>(&exitCode));
  }

  bool RunMainDialog(const PackageSummary& summary, int& exitCode) override {
    if (!summary.archive || !summary.package) return false;
    win32::MainDialogState state{*summary.archive, *summary.package, exitCode, largeIcon_, smallIcon_, {}};
    if (summary.runPackage)
      state.runPackage = [&summary](HWND owner, bool install) { return summary.runPackage(owner, install); };
    // A dialog that cannot be created (no rich edit library) returns at once; the program
    // then ends with the 1 that exitCode still holds, as the exit-code table documents.
    (void)win32::RunMainDialog(instance_, state);
    return true;
  }

  FolderChoice BrowseForFolder(void* owner, std::u16string* path) override {
    const std::u16string title = LoadText(IDS_BROWSE_TITLE);
    if (FAILED(::OleInitialize(nullptr))) return FolderChoice::Unavailable;
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = static_cast<HWND>(owner);
    info.pszDisplayName = displayName;
    info.lpszTitle = W(title);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    FolderChoice choice = FolderChoice::Cancelled;
    if (PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&info)) {
      wchar_t chosen[MAX_PATH + 2] = {};
      if (::SHGetPathFromIDListW(item, chosen)) {
        *path = reinterpret_cast<const char16_t*>(chosen);
        choice = FolderChoice::Chosen;
      } else {
        choice = FolderChoice::NoFileSystemPath;
      }
      ::CoTaskMemFree(item);
    }
    ::OleUninitialize();
    return choice;
  }

  std::unique_ptr<ProgressDisplay> OpenProgress(void* owner) override {
    HWND dialog = win32::CreateProgressDialog(instance_, static_cast<HWND>(owner));
    if (!dialog) return nullptr;
    return std::make_unique<Win32Progress>(dialog);
  }

  void LoadProgramIcons() override {
    if (!smallIcon_)
      smallIcon_ = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
    if (!largeIcon_)
      largeIcon_ = static_cast<HICON>(
          ::LoadImageW(instance_, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  }

  void AddTrayIcon(void* owner, std::u16string_view tip) override {
    NOTIFYICONDATAW data = TrayRecord(owner);
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = smallIcon_;
    // The first version of the record holds 63 characters of tip: a longer name is cut
    // visibly, with "...", and a package without a name shows the program's caption.
    std::u16string text(tip.empty() ? LoadText(IDS_CAPTION) : std::u16string(tip));
    constexpr std::size_t kTipChars = 63;
    if (text.size() > kTipChars) text = text.substr(0, kTipChars - 3) + u"...";
    text.copy(reinterpret_cast<char16_t*>(data.szTip), text.size());
    ::Shell_NotifyIconW(NIM_ADD, &data);
  }

  void RemoveTrayIcon(void* owner) override {
    NOTIFYICONDATAW data = TrayRecord(owner);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
  }

  void DispatchPendingMessages() override {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }

  void HideOwner(void* owner) override {
    if (!owner) return;
    ::CloseWindow(static_cast<HWND>(owner));
    ::ShowWindow(static_cast<HWND>(owner), SW_HIDE);
  }

  void RestoreOwner(void* owner) override {
    if (!owner) return;
    ::ShowWindow(static_cast<HWND>(owner), SW_SHOW);
    ::OpenIcon(static_cast<HWND>(owner));
  }

  void DestroyOwner(void* owner) override {
    if (owner) ::DestroyWindow(static_cast<HWND>(owner));
  }

  void ReportLeftBehind(std::span<const std::u16string>) override {
    // What the system would not delete at the next restart either stays without a word:
    // a Windows run shows no message beyond those of its table.
  }

 private:
  static NOTIFYICONDATAW TrayRecord(void* owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = owner ? static_cast<HWND>(owner) : ::GetDesktopWindow();
    data.uID = 0;
    return data;
  }

  HINSTANCE instance_;
  HICON smallIcon_ = nullptr;
  HICON largeIcon_ = nullptr;
};

}  // namespace

std::unique_ptr<UserInterface> CreateUserInterface(void* instance) {
  return std::make_unique<Win32Interface>(static_cast<HINSTANCE>(instance ? instance : ::GetModuleHandleW(nullptr)));
}

}  // namespace nv::ui
