// Acts as a person at the keyboard for end-to-end runs: waits for an enabled window with the
// given caption that shows the given text in one of its controls (any window with that
// caption when the text is empty), then presses keys in it, each sent to the control that
// has the keyboard focus at that moment. Exit 0 when done, 2 when the window never
// appeared, 3 when the text was missing.
//   dialog_driver CAPTION TEXT KEYS
// KEYS: keys separated by commas: esc, enter, tab, space; or "contents" (the system-menu
// item that opens the package contents), or "rect" (bring the window to the front and print
// its rectangle on the screen as "left top width height").
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
  const wchar_t* caption;
  const wchar_t* text;  // empty: any window with the caption
  HWND window;          // a visible window with the caption
  bool found;           // ... that is enabled and shows the text
};

BOOL CALLBACK FindText(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  // WM_GETTEXT itself: for a window of another process GetWindowTextW gives the title the
  // system keeps, which an edit control's text need not be.
  wchar_t buffer[1024] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 1000, &copied);
  if (std::wstring(buffer) == search->text) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// Looks at every top-level window: an earlier dialog with the same caption may linger
// hidden before the one that counts.
BOOL CALLBACK FindWindowWithText(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t caption[512] = {};
  ::GetWindowTextW(window, caption, 512);
  if (std::wstring(caption) != search->caption || !::IsWindowVisible(window)) return TRUE;
  search->window = window;
  if (!::IsWindowEnabled(window)) return TRUE;
  if (search->text[0] == 0) search->found = true;
  else ::EnumChildWindows(window, FindText, data);
  return !search->found;
}

std::vector<std::wstring> Split(const std::wstring& keys) {
  std::vector<std::wstring> list;
  std::size_t start = 0;
  while (start <= keys.size()) {
    const std::size_t comma = keys.find(L',', start);
    list.push_back(keys.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return list;
}

// The control of window's thread that has the keyboard focus; the window itself when the
// focus is elsewhere.
HWND FocusIn(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  if (::GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
      (info.hwndFocus == window || ::IsChild(window, info.hwndFocus)))
    return info.hwndFocus;
  return window;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 64;
  // The window appears before its controls are made and before it is shown: wait until it
  // is visible and enabled (no modal dialog over it) with the text in place, as a person
  // would.
  Search search{argv[1], argv[2], nullptr, false};
  for (int i = 0; i < 300 && !search.found; ++i) {
    ::EnumWindows(FindWindowWithText, reinterpret_cast<LPARAM>(&search));
    if (!search.found) ::Sleep(100);
  }
  if (!search.window) return 2;
  if (!search.found) return 3;
  HWND window = search.window;
  const std::wstring keys = argv[3];
  if (keys == L"rect") {
    // In front and active, as after a click on it.
    for (int i = 0; i < 20 && ::GetForegroundWindow() != window; ++i) {
      ::SetForegroundWindow(window);
      ::Sleep(100);
    }
    if (::GetForegroundWindow() != window) std::fprintf(stderr, "dialog_driver: the window did not come to the front\n");
    RECT r{};
    ::GetWindowRect(window, &r);
    // Its frame drawn afresh in that state.
    ::RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (keys == L"contents") {
    ::PostMessageW(window, WM_SYSCOMMAND, 0xFF0, 0);
    return 0;
  }
  bool first = true;
  for (const std::wstring& key : Split(keys)) {
    WPARAM code = 0;
    if (key == L"esc") code = VK_ESCAPE;
    else if (key == L"enter") code = VK_RETURN;
    else if (key == L"tab") code = VK_TAB;
    else if (key == L"space") code = VK_SPACE;
    else return 64;
    // Give the dialog time to move the focus after the previous key.
    if (!first) ::Sleep(300);
    first = false;
    HWND target = FocusIn(window);
    ::PostMessageW(target, WM_KEYDOWN, code, 1);
    if (code == VK_SPACE) ::PostMessageW(target, WM_CHAR, L' ', 1);
    ::PostMessageW(target, WM_KEYUP, code, 0xC0000001);
  }
  return 0;
}
