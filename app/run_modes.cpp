// The package run modes.
//
// Not built yet: opening the program's own file as the package, loading the package
// definition, extraction, silent installation and the main dialog need the archive,
// package and installation layers. Until they exist the program can run no package, and
// says so: exit code 2 and a line on standard error, a code the finished program never
// returns, so that no caller mistakes this build for a working one.
#include <cstdio>

#include "app/run_modes.h"

namespace nv::app {

int RunPackageModes(SetupApp&, ui::UserInterface&, const std::u16string&) {
  std::fputs("norvale-setup: this build cannot run packages yet (help only: /?)\n", stderr);
  return 2;
}

}  // namespace nv::app
