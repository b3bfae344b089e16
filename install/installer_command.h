// The installation program's command line, and how the program is started from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "package/package_definition.h"

namespace nv::install {

// The longest installer command line that is started; a longer one is not started.
inline constexpr std::size_t kMaxInstallerCommandLine = 2047;

// The installation command, one blank, the installation parameters (when there are any),
// then for every argument of wholeCommandLine after the program's own name one blank and
// the argument as the package's argument map gives it. Arguments are written without
// quotes. False, with *out empty, when the package has no installation command.
[[nodiscard]] bool BuildInstallerCommandLine(const package::PackageDefinition& package,
                                             std::u16string_view wholeCommandLine, std::u16string* out);

// folder and name joined with one backslash (none added when folder ends in "\" or "/").
[[nodiscard]] std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// How the installation program is started.
struct InstallerLaunch {
  std::u16string program;      // full path: the working folder joined to the command
  std::u16string commandLine;  // the program quoted when it holds blanks, then the rest
};

// The program is the working folder joined to the installation command when that names a
// file there; otherwise to the command's first word (a command that carries options of its
// own), with ".exe" added when that word has no extension and only the ".exe" file exists,
// as the system's own search does. The command line is the program's full path, quoted
// when it holds a blank, followed by everything of installerCommandLine after the words
// that named the program: an unquoted path with a blank in it could start another program
// ("C:\Users\Ann.exe" for a temporary folder below "C:\Users\Ann Lee").
[[nodiscard]] InstallerLaunch PrepareInstallerLaunch(std::u16string_view folder, std::u16string_view command,
                                                     std::u16string_view installerCommandLine);

}  // namespace nv::install
