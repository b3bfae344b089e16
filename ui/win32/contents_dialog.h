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

// Adds one row per archive entry to the report list view: name (ANSI text), date, time and
// size as an unsigned decimal number.
void FillContentsList(HWND list, const archive::PackageArchive& archive);

INT_PTR CALLBACK ContentsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog modally over owner; its result (3 when closed).
INT_PTR RunContentsDialog(HINSTANCE instance, HWND owner, const archive::PackageArchive& archive, int& exitCode);

}  // namespace nv::ui::win32
