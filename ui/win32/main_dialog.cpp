#include "ui/win32/main_dialog.h"

#include <commctrl.h>
#include <richedit.h>

#include <string>

#include "platform/codepage.h"
#include "resources/dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/dialog_command.h"
#include "ui/dialog_model.h"
#include "ui/win32/contents_dialog.h"
#include "ui/win32/license_dialog.h"

namespace nv::ui::win32 {

namespace {

// Where the description box keeps the window procedure it had before the subclass.
constexpr wchar_t kPreviousProcProperty[] = L"nv.previousWndProc";

std::u16string FromWide(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::wstring LoadText(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

// A string in the system's language, or the English one when that table has no text for
// it (the Japanese table has no prompt 303): a prompt is never left blank.
std::wstring LoadTextOrEnglish(HINSTANCE instance, UINT id) {
  std::wstring text = LoadText(instance, id);
  if (!text.empty()) return text;
  HRSRC block = ::FindResourceExW(instance, MAKEINTRESOURCEW(6) /* RT_STRING */, MAKEINTRESOURCEW(id / 16 + 1),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  HGLOBAL loaded = block ? ::LoadResource(instance, block) : nullptr;
  const auto* p = static_cast<const WCHAR*>(loaded ? ::LockResource(loaded) : nullptr);
  if (!p) return text;
  const DWORD size = ::SizeofResource(instance, block) / sizeof(WCHAR);
  const WCHAR* end = p + size;
  for (UINT i = 0; i < id % 16 && p < end; ++i) p += 1 + *p;
  if (p >= end || p + 1 + *p > end) return text;
  return std::wstring(p + 1, *p);
}

HINSTANCE InstanceOf(HWND dialog) { return reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(dialog, GWLP_HINSTANCE)); }

void ComposeDescriptionBox(HWND dialog, const MainDialogState& state) {
  HINSTANCE instance = InstanceOf(dialog);
  HWND box = ::GetDlgItem(dialog, IDC_MAIN_DESCRIPTION);
  const auto text = [](const char16_t* value) { return value ? std::u16string_view(value) : std::u16string_view(); };

  std::optional<ConfiguredStamp> stamp;
  if (state.package.HasConfigFile()) {
    if (const archive::ArchiveEntry* entry = state.archive.FindEntry(state.package.ConfigFileName())) {
      if (const auto formatted = FormatDosStamp(entry->dosDate(), entry->dosTime()))
        stamp = ConfiguredStamp{formatted->date, formatted->time};
    }
  }
  const DescriptionLabels labels{FromWide(LoadText(instance, IDS_VERSION_LABEL)),
                                 FromWide(LoadText(instance, IDS_LAST_CONFIGURED))};
  const std::u16string_view name = text(state.package.GetName());
  const std::u16string composed =
      ComposeDescription(name, text(state.package.GetVersion()), stamp, text(state.package.GetDescription()), labels);
  // Everything after the name first, then the name inserted at the start: the caret then
  // stands where the name ends, counted as the control counts positions.
  ::SetWindowTextW(box, W(composed.substr(name.size())));
  ::SendMessageW(box, EM_SETSEL, 0, 0);
  const std::u16string nameText(name);
  ::SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(W(nameText)));
  DWORD nameEnd = 0;
  ::SendMessageW(box, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&nameEnd));

  // The whole text in the face of string 3000, everything else as the control has it.
  CHARFORMATW format{};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_FACE;
  const std::wstring face = LoadText(instance, IDS_DESCRIPTION_FACE).substr(0, LF_FACESIZE - 1);
  face.copy(format.szFaceName, face.size());
  ::SendMessageW(box, EM_SETSEL, 0, -1);
  ::SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));

  // The name in bold at 11 points, up to where the control put its end: a control that
  // counts a double-byte character as two positions and one that counts it as one both
  // get exactly the name (its byte length in the code page would reach into the next line
  // on the second kind).
  platform::UseUserDefaultLocale();
  ::SendMessageW(box, EM_SETSEL, 0, static_cast<LPARAM>(nameEnd));
  CHARFORMATW bold{};
  bold.cbSize = sizeof(bold);
  bold.dwMask = CFM_BOLD | CFM_SIZE;
  bold.dwEffects = CFE_BOLD;
  bold.yHeight = 220;
  ::SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
}

void ArrangeButtons(HWND dialog, const MainDialogFeatures& features) {
  HWND install = ::GetDlgItem(dialog, IDC_MAIN_INSTALL);
  HWND extract = ::GetDlgItem(dialog, IDC_MAIN_EXTRACT);
  const ButtonLayout layout = ChooseButtons(features.extract, features.install);
  if (!layout.installShown) {
    ::EnableWindow(install, FALSE);
    ::ShowWindow(install, SW_HIDE);
  }
  if (!layout.extractShown) {
    ::EnableWindow(extract, FALSE);
    ::ShowWindow(extract, SW_HIDE);
  }
  if (layout.extractInInstallPlace) {
    RECT place{};
    ::GetWindowRect(install, &place);
    POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
    ::ScreenToClient(dialog, &corners[0]);
    ::ScreenToClient(dialog, &corners[1]);
    ::MoveWindow(extract, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, TRUE);
  }
  HWND chosen = ::GetDlgItem(dialog, static_cast<int>(layout.defaultButton));
  ::SendMessageW(chosen, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  // The dialog's own default follows, so that Enter presses the button that is offered.
  ::SendMessageW(dialog, DM_SETDEFID, layout.defaultButton, 0);
  ::SetFocus(chosen);
  ::SetDlgItemTextW(dialog, IDC_MAIN_PROMPT, LoadTextOrEnglish(InstanceOf(dialog), layout.promptId).c_str());
}

void Initialise(HWND dialog, MainDialogState& state) {
  HINSTANCE instance = InstanceOf(dialog);
  const MainDialogFeatures features = ReadMainDialogFeatures(state.package);
  if (state.largeIcon) ::SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.largeIcon));
  if (state.smallIcon) ::SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.smallIcon));
  ::SetWindowTextW(dialog, LoadText(instance, IDS_CAPTION).c_str());
  if (features.viewContents) {
    HMENU menu = ::GetSystemMenu(dialog, FALSE);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_VIEW_CONTENTS, LoadText(instance, IDS_VIEW_CONTENTS).c_str());
  }
  HWND box = ::GetDlgItem(dialog, IDC_MAIN_DESCRIPTION);
  if (box) {
    const auto previous = ::SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DescriptionSubclassProc));
    ::SetPropW(box, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous));
    ComposeDescriptionBox(dialog, state);
  }
  ArrangeButtons(dialog, features);
  if (box) ::SendMessageW(box, EM_HIDESELECTION, TRUE, 0);
}

void RemoveSubclass(HWND dialog) {
  HWND box = ::GetDlgItem(dialog, IDC_MAIN_DESCRIPTION);
  if (!box) return;
  if (HANDLE previous = ::RemovePropW(box, kPreviousProcProperty))
    ::SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

void OnCommand(HWND dialog, MainDialogState& state, unsigned id) {
  // The state outlives the dialog: the driver may destroy the window during the call.
  switch (HandleDialogCommand(state.exitCode, id)) {
    case DialogAction::EndDialog:
      ::EndDialog(dialog, kCancelledResult);
      break;
    case DialogAction::Install:
      if (!PassLicenseGate(InstanceOf(dialog), dialog, state.package, state.exitCode)) break;
      if (state.runPackage) state.exitCode = state.runPackage(dialog, true);
      break;
    case DialogAction::Extract:
      if (!PassLicenseGate(InstanceOf(dialog), dialog, state.package, state.exitCode)) break;
      if (state.runPackage) (void)state.runPackage(dialog, false);
      state.exitCode = 1;
      break;
    case DialogAction::None:
      break;
  }
}

}  // namespace

LRESULT CALLBACK DescriptionSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(::GetPropW(window, kPreviousProcProperty));
  if (!previous) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message != WM_SETFOCUS) return ::CallWindowProcW(previous, window, message, wParam, lParam);
  ::CallWindowProcW(previous, window, message, wParam, lParam);
  // Back to the window that had the focus; when there was none (the dialog was activated by
  // a click into the box), to the default button, so that the keyboard still works.
  HWND back = reinterpret_cast<HWND>(wParam);
  HWND dialog = ::GetParent(window);
  if (!back || back == window || !::IsWindow(back) || !::IsChild(dialog, back)) {
    const LRESULT defId = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
    back = HIWORD(defId) == DC_HASDEFID ? ::GetDlgItem(dialog, LOWORD(defId)) : nullptr;
  }
  if (back) ::SetFocus(back);
  return 0;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<MainDialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (lParam) Initialise(dialog, *reinterpret_cast<MainDialogState*>(lParam));
      return FALSE;  // the focus was set above
    case WM_COMMAND:
      if (state) OnCommand(dialog, *state, LOWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == IDM_VIEW_CONTENTS && state) {
        (void)RunContentsDialog(InstanceOf(dialog), dialog, state->archive, state->exitCode);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      RemoveSubclass(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

int MainDialogTemplate(const package::PackageDefinition& package) {
  return WantsLargeWindow(package) ? IDD_MAIN_LARGE : IDD_MAIN;
}

bool RunMainDialog(HINSTANCE instance, MainDialogState& state) {
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(MainDialogTemplate(state.package)), ::GetDesktopWindow(),
                           MainDialogProc, reinterpret_cast<LPARAM>(&state)) != -1;
}

}  // namespace nv::ui::win32
