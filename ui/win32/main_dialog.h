// The main dialog (templates 101 and 115): the package's icon, name, version, description
// and configuration date, the prompt, and the Install, Extract... and Close buttons; its
// system menu opens the package contents.
#pragma once

#include <windows.h>

#include <functional>

#include "archive/package_archive.h"
#include "package/package_definition.h"

namespace nv::ui::win32 {

// lParam of WM_INITDIALOG for MainDialogProc; lives as long as the dialog.
struct MainDialogState {
  const archive::PackageArchive& archive;
  const package::PackageDefinition& package;
  int& exitCode;  // what the last command leaves: 3 after Close, Cancel or a declined
                  // license, the installation's result after Install, 1 after Extract
  HICON largeIcon = nullptr;
  HICON smallIcon = nullptr;
  // Installs (true) or extracts (false) with the dialog as owner; returns the result. It
  // may destroy the dialog, which ends it.
  std::function<int(HWND owner, bool install)> runPackage;
};

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The description box's window procedure while the dialog lives: the box never keeps the
// focus, which goes back to the window that had it.
LRESULT CALLBACK DescriptionSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog template for the package: 115 when its setting "LARGE_WINDOW" is exactly "1",
// otherwise 101.
[[nodiscard]] int MainDialogTemplate(const package::PackageDefinition& package);

// Runs the main dialog modally, owned by the desktop window. False when it could not be
// created (the rich edit library is missing, for one).
[[nodiscard]] bool RunMainDialog(HINSTANCE instance, MainDialogState& state);

}  // namespace nv::ui::win32
