// The package contents dialog (template 105): every entry of the archive with its date,
// time and size, in archive order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "archive/package_archive.h"

namespace nv::ui::win32 {

// The dialog opens at this size in pixels and cannot be made smaller.
inline constexpr int kContentsMinWidth = 400;
inline constexpr int kContentsMinHeight = 200;

// lParam of WM_INITDIALOG for ContentsDialogProc.
struct ContentsDialogState {
  const archive::PackageArchive& archive;
  int& exitCode;  // 3 when the dialog is closed (Esc, the close box)
};

// A DOS date and time as stored (no time-zone conversion), in the system default locale's
// short date and time formats; nothing for a stamp that is no valid date.
struct StampTexts {
  std::u16string date;
  std::u16string time;
};
[[nodiscard]] std::optional<StampTexts> FormatDosStamp(std::uint32_t dosDate, std::uint32_t dosTime);

// The text of one cell: column 0 the entry's name (its ANSI bytes read in the system's code
// page), 1 its date, 2 its time, 3 its size as an unsigned decimal number. Empty for a row
// or column that does not exist.
[[nodiscard]] std::wstring ContentsCellText(const archive::PackageArchive& archive, int row, int column);

// Gives the list (a virtual report list view) one row per archive entry, in archive order.
// The list asks the dialog for the texts of the rows it shows, so opening costs the same for
// three entries as for the 65,535 a package can hold.
void FillContentsList(HWND list, const archive::PackageArchive& archive);

INT_PTR CALLBACK ContentsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog modally over owner; its result (3 when closed).
INT_PTR RunContentsDialog(HINSTANCE instance, HWND owner, const archive::PackageArchive& archive, int& exitCode);

}  // namespace nv::ui::win32
