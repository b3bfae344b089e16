/*
 * Runs the package contents dialog as a virtual list view: it is told only the number of entries,
 * and it asks the dialog for each visible cell's text, which is computed from the archive entry on
 * demand. The ContentsDialogState passed as lParam is stored in DWLP_USER at WM_INITDIALOG and
 * read back on every later message, so it must outlive the modal loop. Type-ahead search arrives
 * as LVN_ODFINDITEMW and is answered by FindRow through DWLP_MSGRESULT. Commands go through
 * HandleDialogCommand, which may write the exit code before the dialog ends.
 */
#include "ui/win32/contents_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "resources/dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/dialog_command.h"
#include "ui/dialog_model.h"

namespace nv::ui::win32 {

namespace {

// With a buffer length of 0, LoadStringW stores a read-only pointer to the resource text and
// returns its length; that text is not null-terminated, so exactly n characters are copied.
std::wstring LoadHeader(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

// The instance comes from the dialog window itself, so the headers are read from the module that
// holds the template.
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
  // Columns are inserted at 0 to 3, matching the column numbers ContentsCellText switches on:
  // name, date, time, size.
  int index = 0;
  for (const auto& column : columns) {
    std::wstring text = LoadHeader(instance, column.textId);
    LVCOLUMNW record{};
    record.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    record.fmt = column.format;
    record.cx = column.width;
    // The list copies the header text during the send, so the local string only has to live
    // through the call.
    record.pszText = text.data();
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&record));
  }
}

// Stretches the list to cover the dialog's whole client area; called from WM_SIZE.
void FitList(HWND dialog) {
  RECT client{};
  ::GetClientRect(dialog, &client);
  ::SetWindowPos(::GetDlgItem(dialog, IDC_CONTENTS_LIST), nullptr, 0, 0, client.right - client.left,
                 client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The row of the first entry from start on (wrapping round when asked) whose name is the
// text sought or, for a partial search, starts with it; -1 when none is.
LRESULT FindRow(const archive::PackageArchive& archive, const LVFINDINFOW& find, int start) {
  // Only string and prefix searches are answered; any other kind of search, or a missing text,
  // finds nothing.
  if (!(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.psz) return -1;
  const int count = static_cast<int>(archive.EntryCount());
  const int length = ::lstrlenW(find.psz);
  if (count == 0 || length == 0) return -1;
  // An out-of-range start begins at row 0.
  if (start < 0 || start >= count) start = 0;
  // Example with 10 entries and start 7: without wrap rows 7, 8 and 9 are tried; with wrap all 10,
  // in the order 7 to 9, then 0 to 6.
  const int span = (find.flags & LVFI_WRAP) ? count : count - start;
  const bool partial = (find.flags & LVFI_PARTIAL) != 0;
  for (int step = 0; step < span; ++step) {
    const int row = (start + step) % count;
    const std::wstring name = ContentsCellText(archive, row, 0);
    // For a prefix search, a name shorter than the typed text cannot match, and only its first
    // length characters are compared; otherwise the whole name must equal the text, ignoring case.
    if (partial && static_cast<int>(name.size()) < length) continue;
    const int compared = partial ? length : static_cast<int>(name.size());
    if (::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(), compared, find.psz, length) == CSTR_EQUAL)
      return row;
  }
  return -1;
}

}  // namespace

std::optional<StampTexts> FormatDosStamp(std::uint32_t dosDate, std::uint32_t dosTime) {
  FILETIME fileTime{};
  SYSTEMTIME calendar{};
  // A stamp that is not a valid date fails the conversion and yields nothing.
  if (!::DosDateTimeToFileTime(static_cast<WORD>(dosDate), static_cast<WORD>(dosTime), &fileTime) ||
      !::FileTimeToSystemTime(&fileTime, &calendar))
    return std::nullopt;
  StampTexts texts;
  // Runs twice, date first and then time; each time it asks once for the needed length, terminator
  // included, then formats into a buffer of that length.
  for (const bool date : {true, false}) {
    const int n = date ? ::GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, nullptr, 0)
                       : ::GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring buffer(static_cast<std::size_t>(n), L'\0');
    const int written = date ? ::GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, buffer.data(), n)
                             : ::GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &calendar, nullptr, buffer.data(), n);
    if (written <= 0) return std::nullopt;
    // written counts the terminating null, so one character less is kept.
    buffer.resize(static_cast<std::size_t>(written - 1));
    (date ? texts.date : texts.time).assign(buffer.begin(), buffer.end());
  }
  return texts;
}

std::wstring ContentsCellText(const archive::PackageArchive& archive, int row, int column) {
  // A negative row, or a row for which EntryAt gives no entry, produces an empty cell.
  const archive::ArchiveEntry* entry = row >= 0 ? archive.EntryAt(static_cast<std::uint32_t>(row)) : nullptr;
  if (!entry) return {};
  switch (column) {
    case 0:
      return std::wstring(entry->wideName().begin(), entry->wideName().end());
    case 1:
    case 2: {
      const auto stamp = FormatDosStamp(entry->dosDate(), entry->dosTime());
      if (!stamp) return {};
      const std::u16string& text = column == 1 ? stamp->date : stamp->time;
      return std::wstring(text.begin(), text.end());
    }
    case 3: {
      const std::string size = SizeText(entry->uncompressedSize());
      return std::wstring(size.begin(), size.end());
    }
    default:
      return {};
  }
}

// Only the row count is set; no texts are stored, since the list asks for them through
// LVN_GETDISPINFOW.
void FillContentsList(HWND list, const archive::PackageArchive& archive) {
  ::SendMessageW(list, LVM_SETITEMCOUNT, archive.EntryCount(), 0);
}

INT_PTR CALLBACK ContentsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND list = ::GetDlgItem(dialog, IDC_CONTENTS_LIST);
      InsertColumns(dialog, list);
      // Without a state the list gets columns but no rows.
      if (const auto* state = reinterpret_cast<const ContentsDialogState*>(lParam))
        FillContentsList(list, state->archive);
      ::SetWindowPos(dialog, nullptr, 0, 0, kContentsMinWidth, kContentsMinHeight,
                     SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
      // TRUE lets the dialog manager give the focus to the first control that takes it.
      return TRUE;
    }
    case WM_SIZE:
      FitList(dialog);
      return TRUE;
    // Stops the person dragging the dialog below the size it opened at.
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = kContentsMinWidth;
      info->ptMinTrackSize.y = kContentsMinHeight;
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      const auto* state = reinterpret_cast<const ContentsDialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      // Notifications from other controls, or arriving without a state, are left to the default
      // handling.
      if (!state || header->idFrom != IDC_CONTENTS_LIST) return FALSE;
      if (header->code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
          const std::wstring text = ContentsCellText(state->archive, item.iItem, item.iSubItem);
          // At most cchTextMax - 1 characters fit beside the terminator: with cchTextMax 5, an
          // 8-character name shows as its first 4 characters.
          const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
          text.copy(item.pszText, n);
          item.pszText[n] = L'\0';
        }
        return TRUE;
      }
      if (header->code == LVN_ODFINDITEMW) {
        // Typing the start of a name moves to the next entry whose name starts so.
        const auto* find = reinterpret_cast<NMLVFINDITEMW*>(lParam);
        const LRESULT found = FindRow(state->archive, find->lvfi, find->iStart);
        ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, found);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<ContentsDialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      int ignored = 0;
      // Without a state the exit code goes into a local that is thrown away; a closing command
      // ends the dialog with kCancelledResult.
      if (HandleDialogCommand(state ? state->exitCode : ignored, LOWORD(wParam)) == DialogAction::EndDialog)
        ::EndDialog(dialog, kCancelledResult);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR RunContentsDialog(HINSTANCE instance, HWND owner, const archive::PackageArchive& archive, int& exitCode) {
  // The state can live on the stack because DialogBoxParamW returns only after the dialog has
  // ended.
  ContentsDialogState state{archive, exitCode};
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_CONTENTS), owner, ContentsDialogProc,
                           reinterpret_cast<LPARAM>(&state));
}

}  // namespace nv::ui::win32
