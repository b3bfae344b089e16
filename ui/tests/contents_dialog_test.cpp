// The real package contents dialog: its rows, columns, size limits and closing.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "resources/dialog_ids.h"
#include "ui/tests/dialog_script.h"
#include "ui/win32/contents_dialog.h"

namespace nv::ui {
namespace {

using namespace nv::ui::testing;

// Reads one cell's text through LVM_GETITEMTEXTW into a 512-character buffer; the buffer starts
// zeroed, so a cell that cannot be read comes back empty.
std::wstring Cell(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Runs the real contents dialog inside the script and checks that every step was used; the
// dialog's result is returned for the caller to compare.
int RunContents(LoadedPackage& loaded, DialogScript& script, int& exitCode) {
  const INT_PTR result = script.Run(
      [&] { return win32::RunContentsDialog(::GetModuleHandleW(nullptr), nullptr, loaded.archive, exitCode); });
  EXPECT_TRUE(script.Done());
  return static_cast<int>(result);
}

TEST(ContentsDialog, RowsInArchiveOrderWithDateTimeAndSize) {
  UiPackage p;
  // Stamps are DOS date and time words. Mid.bin's 43<<9 is 1980+43=2023, with month 12 and day 31;
  // its time field 29 counts two-second units, so 58 seconds. big.iso's 0x58C1 and 0x6000 give
  // 2024-06-01 12:00:00, and 3000000000 is the size its row must show.
  p.files = {
      {"zeta.txt", "zz"},
      {"alpha/", ""},  // a folder entry is listed like a file
      {"Mid.bin", "m", (43 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2023-12-31 23:59:58
      {"big.iso", "not really that big", 0x58C1, 0x6000, 3000000000u},
  };
  LoadedPackage loaded(p);
  std::vector<std::vector<std::wstring>> rows;
  std::vector<std::wstring> headers;
  std::vector<int> widths, formats;
  LONG_PTR style = 0;
  DialogScript script;
  script.Then(ContentsCaption(), [&](HWND d) {
    HWND list = ::GetDlgItem(d, IDC_CONTENTS_LIST);
    style = ::GetWindowLongPtrW(list, GWL_STYLE);
    for (int c = 0; c < 4; ++c) {
      wchar_t text[64] = {};
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      column.pszText = text;
      column.cchTextMax = 64;
      ::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
      headers.push_back(text);
      widths.push_back(column.cx);
      // Only the justification bits are kept, so other format flags do not disturb the comparison.
      formats.push_back(column.fmt & LVCFMT_JUSTIFYMASK);
    }
    const int n = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < n; ++r) rows.push_back({Cell(list, r, 0), Cell(list, r, 1), Cell(list, r, 2), Cell(list, r, 3)});
    ::PostMessageW(list, WM_CHAR, L'm', 1);  // typing the start of a name selects its row
  });
  int typedTo = -1;
  script.Then(ContentsCaption(), [&](HWND d) {
    typedTo = static_cast<int>(::SendDlgItemMessageW(d, IDC_CONTENTS_LIST, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                     LVNI_SELECTED));
    ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  int exitCode = 1;
  // Escape ends the dialog with 3, the cancelled result, and overwrites exitCode's starting value
  // of 1.
  EXPECT_EQ(RunContents(loaded, script, exitCode), 3);
  EXPECT_EQ(exitCode, 3);

  EXPECT_EQ(headers, (std::vector<std::wstring>{ResourceText(IDS_COLUMN_FILENAME), ResourceText(IDS_COLUMN_DATE),
                                                ResourceText(IDS_COLUMN_TIME), ResourceText(IDS_COLUMN_SIZE)}));
  EXPECT_EQ(widths, (std::vector<int>{125, 80, 80, 80}));
  EXPECT_EQ(formats, (std::vector<int>{LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_RIGHT}));
  // The list must be in report view, with headers that do not sort and one selection at a time.
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(style & LVS_NOSORTHEADER);
  EXPECT_TRUE(style & LVS_SINGLESEL);

  ASSERT_EQ(rows.size(), 5u);
  // Row 0 is pkg.xml, the package data file; the other files follow in the order they were added,
  // not sorted.
  const std::vector<std::wstring> names{L"pkg.xml", L"zeta.txt", L"alpha/", L"Mid.bin", L"big.iso"};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], names[i]);
  const SYSTEMTIME june{2024, 6, 0, 1, 12, 0, 0, 0}, late{2023, 12, 0, 31, 23, 59, 58, 0};
  // zeta.txt has no stamp of its own and is expected to show 2024-06-01 12:00, the same as
  // big.iso.
  EXPECT_EQ(rows[1][1], Stamp(june, true));
  EXPECT_EQ(rows[1][2], Stamp(june, false));
  EXPECT_EQ(rows[3][1], Stamp(late, true));
  EXPECT_EQ(rows[3][2], Stamp(late, false));
  EXPECT_EQ(rows[1][3], L"2");
  // The folder entry alpha/ has no data, so its size reads 0.
  EXPECT_EQ(rows[2][3], L"0");
  // 3000000000 is above INT_MAX and still prints as unsigned.
  EXPECT_EQ(rows[4][3], L"3000000000");
  // Typing 'm' selected row 3, Mid.bin, even though the name starts with a capital M.
  EXPECT_EQ(typedTo, 3);
}

TEST(ContentsDialog, ListsEveryEntryOfTheLargestPackage) {
  // 65,535 entries: as many as the archive's directory can count.
  UiPackage p;
  // Files f1 to f65534 plus pkg.xml make 65535 entries.
  for (std::uint32_t i = 1; i < 65535; ++i) {
    UiFile file{"f" + std::to_string(i), ""};
    if (i == 65534) file.data = "last";
    p.files.push_back(std::move(file));
  }
  LoadedPackage loaded(p);
  ASSERT_EQ(loaded.archive.EntryCount(), 65535u);
  int count = 0;
  std::vector<std::wstring> last;
  LRESULT found = -1;
  DialogScript script;
  script.Then(ContentsCaption(), [&](HWND d) {
    HWND list = ::GetDlgItem(d, IDC_CONTENTS_LIST);
    count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // The last row is f65534, the one file given the four-byte data "last".
    last = {Cell(list, count - 1, 0), Cell(list, count - 1, 3)};
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    // The name is given in capitals because LVFI_STRING matching ignores case; f40000 sits at row
    // 40000 because pkg.xml takes row 0.
    find.psz = L"F40000";
    found = ::SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
    ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  int exitCode = 1;
  RunContents(loaded, script, exitCode);
  EXPECT_EQ(count, 65535);
  EXPECT_EQ(last, (std::vector<std::wstring>{L"f65534", L"4"}));
  EXPECT_EQ(found, 40000);
}

TEST(ContentsDialog, OpensAt400By200AndNeverGetsSmaller) {
  UiPackage p;
  LoadedPackage loaded(p);
  RECT opened{}, shrunk{}, grown{}, listRect{}, client{};
  MINMAXINFO limits{};
  bool afterEnter = false;
  DialogScript script;
  script.Then(ContentsCaption(), [&](HWND d) {
    ::GetWindowRect(d, &opened);
    ::SendMessageW(d, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    ::SetWindowPos(d, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER);
    ::GetWindowRect(d, &shrunk);
    ::SetWindowPos(d, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    ::GetWindowRect(d, &grown);
    ::GetClientRect(d, &client);
    ::GetWindowRect(::GetDlgItem(d, IDC_CONTENTS_LIST), &listRect);
    ::MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&listRect), 2);
    ::PostMessageW(d, WM_KEYDOWN, VK_RETURN, 0);  // Enter does nothing
  });
  // Reaching this step shows that Enter left the dialog open.
  script.Then(ContentsCaption(), [&](HWND d) {
    afterEnter = true;
    ::PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  int exitCode = 1;
  EXPECT_EQ(RunContents(loaded, script, exitCode), 3);
  EXPECT_EQ(exitCode, 3);
  EXPECT_TRUE(afterEnter);
  EXPECT_EQ(opened.right - opened.left, 400);
  EXPECT_EQ(opened.bottom - opened.top, 200);
  EXPECT_EQ(limits.ptMinTrackSize.x, 400);
  EXPECT_EQ(limits.ptMinTrackSize.y, 200);
  EXPECT_EQ(shrunk.right - shrunk.left, 400);
  EXPECT_EQ(shrunk.bottom - shrunk.top, 200);
  EXPECT_EQ(grown.right - grown.left, 640);
  // After the resize to 640 by 480, the list fills the whole client area.
  EXPECT_TRUE(::EqualRect(&listRect, &client));
}

}  // namespace
}  // namespace nv::ui
