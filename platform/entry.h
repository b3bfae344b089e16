// The program's entry, as the platform's start-up code hands it over: wWinMain on Windows
// and main on POSIX both end up here, after recording what the platform layer needs.
#pragma once

namespace nv::platform {

// Defined by the program. instance is the module instance handle on Windows, null on POSIX.
int ProgramMain(void* instance);

}  // namespace nv::platform
