// The package run modes: extraction, silent installation and the main dialog.
#pragma once

#include <string>

#include "app/setup_app.h"

namespace nv::app {

// Runs the one mode the command line chose, after help; returns the exit code.
[[nodiscard]] int RunPackageModes(SetupApp& app, ui::UserInterface& ui, const std::u16string& language);

}  // namespace nv::app
