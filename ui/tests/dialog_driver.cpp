// Acts as a person at the keyboard for end-to-end runs: waits for a window with the given
// caption, checks that it shows the given text in one of its controls, then presses a key
// in it. Exit 0 when done, 2 when the window never appeared, 3 when the text was missing.
//   dialog_driver CAPTION TEXT KEY   (KEY: esc, enter)
#include <windows.h>

#include <string>

namespace {

struct Search {
  const wchar_t* text;
  bool found;
};

BOOL CALLBACK FindText(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t buffer[1024] = {};
  ::GetWindowTextW(child, buffer, 1024);
  if (std::wstring(buffer) == search->text) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 64;
  // The window appears before its controls are made and before it is shown: wait until it
  // is visible with the text in place, as a person would.
  HWND window = nullptr;
  Search search{argv[2], false};
  for (int i = 0; i < 300 && !search.found; ++i) {
    window = ::FindWindowW(nullptr, argv[1]);
    if (window && ::IsWindowVisible(window)) ::EnumChildWindows(window, FindText, reinterpret_cast<LPARAM>(&search));
    if (!search.found) ::Sleep(100);
  }
  if (!window) return 2;
  if (!search.found) return 3;
  const WPARAM key = std::wstring(argv[3]) == L"enter" ? VK_RETURN : VK_ESCAPE;
  ::PostMessageW(window, WM_KEYDOWN, key, 0);
  ::PostMessageW(window, WM_KEYUP, key, 0);
  return 0;
}
