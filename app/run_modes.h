// The package run modes: extraction, silent installation and the main dialog.
#pragma once

#include <string>

#include "app/setup_app.h"

namespace nv::app {

// Runs the one mode the command line chose, after help; returns the exit code. Opens the
// program's own file as the package archive (message 1000 and 0 when it is none), then:
// "/extract:" extracts into the named folder (1 when done, 0 when not); otherwise loads the
// package definition (the entry named after the program, else the first qualifying one;
// message 1000 unless silent, and 0, when there is none) and installs silently ("/silent":
// the translated exit code of the installation program) or runs the main dialog.
[[nodiscard]] int RunPackageModes(SetupApp& app, ui::UserInterface& ui, const std::u16string& language);

}  // namespace nv::app
