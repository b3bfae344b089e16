#include "ui/win32/contents_dialog.h"

#include <commctrl.h>

#include "resources/dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/dialog_command.h"
#include "ui/dialog_model.h"

namespace nv::ui::win32 {

namespace {

std::wstring LoadHeader(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

void InsertColumns(HWND dialog, HWND list) {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  const struct {
    UINT textId;
    int width;
    int format;
  } columns[] = {
      {IDS_COLUMN_FILENAME, 125, LVCFMT_LEFT},
      {IDS_COLUMN_DATE, 80, LVCFMT_LEFT},
      {IDS_COLUMN_TIME, 80, LVCFMT_LEFT},
      {IDS_COLUMN_SIZE, 80, LVCFMT_RIGHT},
  };
  int index = 0;
  for (const auto& column : columns) {
    std::wstring text = LoadHeader(instance, column.textId);
    LVCOLUMNW record{};
    record.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    record.fmt = column.format;
    record.cx = column.width;
    record.pszText = text.data();
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&record));
  }
}

void FitList(HWND dialog) {
  RECT client{};
  ::GetClientRect(dialog, &client);
  ::SetWindowPos(::GetDlgItem(dialog, IDC_CONTENTS_LIST), nullptr, 0, 0, client.right - client.left,
                 client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetSubItem(HWND list, int row, int column, const wchar_t* text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text);
  ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

std::optional<StampTexts> FormatDosStamp(std::uint32_t dosDate, std::uint32_t dosTime) {
  FILETIME fileTime{};
  SYSTEMTIME calendar{};
  if (!::DosDateTimeToFileTime(static_cast<WORD>(dosDate), static_cast<WORD>(dosTime), &fileTime) ||
      !::FileTimeToSystemTime(&fileTime, &calendar))
    return std::nullopt;
  StampTexts texts;
  for (const bool date : {true, false}) {
    const int n = date ? ::GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, nullptr, 0)
                       : ::GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring buffer(static_cast<std::size_t>(n), L'\0');
    const int written = date ? ::GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, buffer.data(), n)
                             : ::GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, buffer.data(), n);
    if (written <= 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(written - 1));
    (date ? texts.date : texts.time).assign(buffer.begin(), buffer.end());
  }
  return texts;
}

void FillContentsList(HWND list, const archive::PackageArchive& archive) {
  const std::uint32_t count = archive.EntryCount();
  // One redraw at the end rather than one per row, and room for every row up front.
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LVM_SETITEMCOUNT, count, 0);
  for (std::uint32_t index = 0; index < count; ++index) {
    const archive::ArchiveEntry* entry = archive.EntryAt(index);
    if (!entry) continue;
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(entry->name().c_str());
    const int row = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) continue;
    const auto stamp = FormatDosStamp(entry->dosDate(), entry->dosTime());
    const std::wstring date = stamp ? std::wstring(stamp->date.begin(), stamp->date.end()) : std::wstring();
    const std::wstring time = stamp ? std::wstring(stamp->time.begin(), stamp->time.end()) : std::wstring();
    const std::string size = SizeText(entry->uncompressedSize());
    SetSubItem(list, row, 1, date.c_str());
    SetSubItem(list, row, 2, time.c_str());
    const std::wstring sizeText(size.begin(), size.end());
    SetSubItem(list, row, 3, sizeText.c_str());
  }
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

INT_PTR CALLBACK ContentsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND list = ::GetDlgItem(dialog, IDC_CONTENTS_LIST);
      InsertColumns(dialog, list);
      if (const auto* state = reinterpret_cast<const ContentsDialogState*>(lParam))
        FillContentsList(list, state->archive);
      ::SetWindowPos(dialog, nullptr, 0, 0, kContentsMinWidth, kContentsMinHeight,
                     SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_SIZE:
      FitList(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = kContentsMinWidth;
      info->ptMinTrackSize.y = kContentsMinHeight;
      return TRUE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<ContentsDialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      int ignored = 0;
      if (HandleDialogCommand(state ? state->exitCode : ignored, LOWORD(wParam)) == DialogAction::EndDialog)
        ::EndDialog(dialog, kCancelledResult);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR RunContentsDialog(HINSTANCE instance, HWND owner, const archive::PackageArchive& archive, int& exitCode) {
  ContentsDialogState state{archive, exitCode};
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_CONTENTS), owner, ContentsDialogProc,
                           reinterpret_cast<LPARAM>(&state));
}

}  // namespace nv::ui::win32
