// The progress dialog from its template with its real procedure, the centring, and the
// Windows front end's progress, owner and tray calls.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resources/resource_ids.h"
#include "ui/user_interface.h"
#include "ui/win32/progress_dialog.h"

namespace nv::ui {
namespace {

// Creates a visible, zero-styled STATIC popup at the given screen position and size, owned by
// owner; the EXPECT records a failed creation but the null handle is still returned.
HWND MakeWindow(HWND owner, int x, int y, int width, int height) {
  HWND w = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, x, y, width, height, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(w, nullptr);
  return w;
}

// EnumThreadWindows callback: stores the first window whose class is the standard dialog class
// "#32770" into the HWND that found points to, and returns FALSE to stop the enumeration there.
BOOL CALLBACK FindDialog(HWND w, LPARAM found) {
  wchar_t cls[16] = {};
  ::GetClassNameW(w, cls, 16);
  if (std::wstring(cls) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

// Shared with CountTimer; reset before each timer run so that the count belongs to that run alone.
int timerCalls = 0;
void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++timerCalls; }

// Parent 200 wide and own 205 wide: (200 - 205) / 2 truncates to -2, so x = 100 - 2 = 98, while y
// = 50 + (100 - 40) / 2 = 80.
TEST(CenterOnParent, HalvesTruncateTowardZero) {
  struct Case {
    RECT parent, own;
    LONG x, y;
  };
  const Case cases[] = {
      {{100, 50, 300, 150}, {0, 0, 205, 40}, 98, 80},   // 5 wider: 2 to the left, not 3
      {{100, 50, 300, 150}, {0, 0, 100, 101}, 150, 50}, // 1 taller: 0 up
      {{-40, 0, 60, 10}, {0, 0, 20, 3}, 0, 3},   // negative left edge
  };
  for (const auto& c : cases) {
    const POINT p = win32::CenteredPosition(c.parent, c.own);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }

  // The same 205 by 40 window over a 200 by 100 parent at (200, 150) is expected at (198, 180);
  // the child is hidden first so the call must also show it.
  HWND parent = MakeWindow(nullptr, 200, 150, 200, 100);
  HWND child = MakeWindow(parent, 0, 0, 205, 40);
  ::ShowWindow(child, SW_HIDE);
  EXPECT_TRUE(win32::CenterOnParent(child));
  RECT p{}, c{};
  ::GetWindowRect(parent, &p);
  ::GetWindowRect(child, &c);
  EXPECT_EQ(c.left, p.left - 2);
  EXPECT_EQ(c.right - c.left, 205);  // size kept
  EXPECT_EQ(c.top, p.top + 30);
  EXPECT_TRUE(::IsWindowVisible(child));
  ::DestroyWindow(child);
  ::DestroyWindow(parent);
}

// The owner sits at odd coordinates so that centring can produce truncated halves.
TEST(ProgressDialog, OpensCentredOverItsOwnerWithTheBarAndFollowsTheDriver) {
  HWND owner = MakeWindow(nullptr, 317, 211, 500, 300);
  auto ui = CreateUserInterface(::GetModuleHandleW(nullptr));
  auto progress = ui->OpenProgress(owner);
  ASSERT_NE(progress, nullptr);

  // The dialog is found by class among this thread's windows, because OpenProgress hands back no
  // handle.
  HWND dialog = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(::IsWindowVisible(dialog));
  EXPECT_EQ(::GetWindow(dialog, GW_OWNER), owner);
  EXPECT_FALSE(::GetWindowLongW(dialog, GWL_STYLE) & WS_SYSMENU);
  EXPECT_TRUE(::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  RECT o{}, d{};
  ::GetWindowRect(owner, &o);
  ::GetWindowRect(dialog, &d);
  const POINT expected = win32::CenteredPosition(o, d);
  EXPECT_EQ(d.left, expected.x);
  EXPECT_EQ(d.top, expected.y);

  HWND bar = ::GetDlgItem(dialog, IDC_PROGRESS_BAR);
  ASSERT_NE(bar, nullptr);
  wchar_t cls[32] = {};
  ::GetClassNameW(bar, cls, 32);
  EXPECT_EQ(std::wstring(cls), L"msctls_progress32");
  EXPECT_TRUE(::GetWindowLongW(bar, GWL_STYLE) & PBS_SMOOTH);
  // With wParam FALSE, PBM_GETRANGE returns the upper limit of the range.
  EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
  progress->SetPercent(66);
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 66);

  wchar_t caption[64] = {};
  ::GetWindowTextW(dialog, caption, 64);
  // The caption depends on the resource language the system picks; the variable selects which
  // caption to expect, English when it is unset or anything other than "ja".
  const char* language = std::getenv("NV_EXPECT_LANGUAGE");
  const bool japanese = language && std::string(language) == "ja";
  EXPECT_EQ(std::wstring(caption), japanese ? L"\u5c55\u958b\u306e\u9032\u884c\u72b6\u6cc1" : L"Extraction Progress");

  // Destroying the ProgressDisplay must destroy its dialog window.
  progress.reset();
  EXPECT_FALSE(::IsWindow(dialog));

  // The owner while the installation program runs: hidden, shown again, destroyed.
  ui->HideOwner(owner);
  EXPECT_FALSE(::IsWindowVisible(owner));
  ui->RestoreOwner(owner);
  EXPECT_TRUE(::IsWindowVisible(owner));
  EXPECT_FALSE(::IsIconic(owner));
  ui->DestroyOwner(owner);
  EXPECT_FALSE(::IsWindow(owner));
}

// A 1 ms thread timer posts WM_TIMER to this thread's queue, and CountTimer runs only when that
// message is dispatched; the 20 ms sleep gives it time to elapse before DispatchPendingMessages.
TEST(ProgressDialog, MessagesPostedWhileWaitingAreDispatched) {
  auto ui = CreateUserInterface(::GetModuleHandleW(nullptr));
  timerCalls = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, CountTimer);
  ::Sleep(20);
  ui->DispatchPendingMessages();
  ::KillTimer(nullptr, timer);
  EXPECT_GE(timerCalls, 1);
}

}  // namespace
}  // namespace nv::ui
