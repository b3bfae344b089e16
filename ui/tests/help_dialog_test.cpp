// The real help dialog, created from its template with its real procedure and closed the
// ways a person closes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/user_interface.h"
#include "ui/win32/help_dialog.h"

namespace nv::ui {
namespace {

std::u16string WindowText(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return reinterpret_cast<const char16_t*>(buffer);
}

// Runs action on the first dialog that the current thread shows, from inside its modal loop.
std::function<void(HWND)> pendingAction;
HWND seenDialog = nullptr;

BOOL CALLBACK FindDialog(HWND window, LPARAM) {
  wchar_t cls[16] = {};
  ::GetClassNameW(window, cls, 16);
  if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(window)) {
    seenDialog = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  seenDialog = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, 0);
  if (!seenDialog || !pendingAction) return;
  ::KillTimer(nullptr, id);
  auto action = std::move(pendingAction);
  pendingAction = nullptr;
  action(seenDialog);
}

int RunHelpWith(std::function<void(HWND)> action) {
  pendingAction = std::move(action);
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, OnTimer);
  int exitCode = 1;
  const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_HELP),
                                           ::GetDesktopWindow(), win32::HelpDialogProc,
                                           reinterpret_cast<LPARAM>(&exitCode));
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(result, 3);
  return exitCode;
}

TEST(HelpDialog, EveryWayOfClosingEndsWithThree) {
  const struct {
    const char* how;
    std::function<void(HWND)> action;
  } ways[] = {
      {"Esc", [](HWND d) { ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"Enter", [](HWND d) { ::PostMessageW(d, WM_KEYDOWN, VK_RETURN, 0); }},
      {"Close button", [](HWND d) { ::SendMessageW(::GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }},
      {"close box", [](HWND d) { ::PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto& way : ways) EXPECT_EQ(RunHelpWith(way.action), 3) << way.how;
}

TEST(HelpDialog, ShowsTheTextsOfTheSystemLanguage) {
  // NV_EXPECT_LANGUAGE is set by the test run that starts the program under a given locale.
  const char* expected = std::getenv("NV_EXPECT_LANGUAGE");
  const bool japanese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
  if (expected) ASSERT_EQ(japanese, std::string(expected) == "ja");
  std::u16string caption, close, firstOption;
  LRESULT defId = 0;
  RunHelpWith([&](HWND d) {
    caption = WindowText(d);
    close = WindowText(::GetDlgItem(d, IDCANCEL));
    defId = ::SendMessageW(d, DM_GETDEFID, 0, 0);
    ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(caption, japanese ? u"" NV_JA_HELP_CAPTION : u"" NV_EN_HELP_CAPTION);
  EXPECT_EQ(close, japanese ? u"" NV_JA_HELP_CLOSE : u"" NV_EN_HELP_CLOSE);
  EXPECT_EQ(HIWORD(defId), DC_HASDEFID);
  EXPECT_EQ(LOWORD(defId), IDCANCEL);
}

TEST(Messages, StringTableHasBothLanguages) {
  // The resource script reads the texts as UTF-8: the Japanese table must come back intact.
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(::GetModuleHandleW(nullptr), IDS_NOT_A_PACKAGE, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_GT(n, 0);
  const std::u16string loaded(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(n));
  const bool japanese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
  EXPECT_EQ(loaded, japanese ? u"" NV_JA_1000 : u"" NV_EN_1000);
}

}  // namespace
}  // namespace nv::ui
