// The process and its surroundings: program path, arguments, system language, libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace nv::platform {

// Full path of the running program.
[[nodiscard]] std::u16string ModulePath();

// The program's arguments without the program name. Windows splits the whole command line
// with CommandLineToArgvW and drops the first element; POSIX hands on argv as given.
[[nodiscard]] std::vector<std::u16string> ProgramArguments();

// The English name of the language of the system default locale ("Japanese", "French"),
// or empty when the system cannot tell.
[[nodiscard]] std::u16string SystemLanguageName();

// Restricts the search for DLLs to the system folder, so that a library planted beside the
// program (a downloads folder, say) is never loaded. No effect on POSIX.
void RestrictLibrarySearch();

// Asks the system to shut this process down late (level 0x100 is the default; lower
// levels go later).
void SetShutdownLevel(std::uint32_t level);

void FreeLibraryHandle(void* library);
using UniqueLibrary = UniqueHandle<void*, FreeLibraryHandle>;
// Loads a library from the system folder only. Empty on POSIX and on failure.
[[nodiscard]] UniqueLibrary LoadSystemLibrary(const char16_t* name);

}  // namespace nv::platform
