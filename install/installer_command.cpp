// The installer command line: command, parameters and the program's mapped arguments.
#include "install/installer_command.h"

#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace nv::install {

bool BuildInstallerCommandLine(const package::PackageDefinition& package, std::u16string_view wholeCommandLine,
                               std::u16string* out) {
  // A null out gives false and writes nothing.
  if (!out) return false;
  out->clear();
  const char16_t* command = package.GetInstallCommand();
  if (!command) return false;
  *out += command;
  *out += u' ';
  // Without parameters the line ends in the blank written after the command.
  if (const char16_t* parameters = package.GetInstallParameters()) *out += parameters;
  const std::vector<std::u16string> arguments = platform::SplitCommandLine(wholeCommandLine);
  // Index 1 skips the program's own name; example: command "setup.exe", parameters "/log a.log"
  // and an argument mapped to "/quiet" give "setup.exe /log a.log /quiet".
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    *out += u' ';
    *out += package.MapArgument(arguments[i].c_str());
  }
  return true;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  // Example: "C:\tmp" and "a.exe" give "C:\tmp\a.exe"; an empty folder gives "\a.exe".
  if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += u'\\';
  path += name;
  return path;
}

namespace {

bool HasExtension(std::u16string_view name) {
  const std::size_t dot = name.find_last_of(u'.');
  // The dot must come after the last separator, so "dir.v\setup" has no extension.
  return dot != std::u16string_view::npos && name.find_first_of(u"\\/", dot) == std::u16string_view::npos;
}

}  // namespace

InstallerLaunch PrepareInstallerLaunch(std::u16string_view folder, std::u16string_view command,
                                       std::u16string_view installerCommandLine) {
  // What follows the command in the installer command line: the parameters and arguments.
  std::u16string_view tail = installerCommandLine.substr(0, command.size()) == command
                                 ? installerCommandLine.substr(command.size())
                                 : installerCommandLine;
  InstallerLaunch launch;
  std::u16string_view commandRest;
  launch.program = JoinPath(folder, command);
  if (!platform::FileExists(launch.program)) {
    // The command's first word names the program; the rest of the command are its options.
    std::size_t start = 0;
    while (start < command.size() && (command[start] == u' ' || command[start] == u'\t')) ++start;
    std::size_t end = start;
    std::u16string word;
    // A quoted first word runs to the closing quote, or to the end when none follows, and end
    // moves past that quote.
    if (start < command.size() && command[start] == u'"') {
      end = command.find(u'"', start + 1);
      if (end == std::u16string_view::npos) end = command.size();
      word = command.substr(start + 1, end - start - 1);
      if (end < command.size()) ++end;
    } else {
      while (end < command.size() && command[end] != u' ' && command[end] != u'\t') ++end;
      word = command.substr(start, end - start);
    }
    std::u16string candidate = JoinPath(folder, word);
    // ".exe" is tried only when the bare name does not exist as a file.
    if (!platform::FileExists(candidate) && !HasExtension(word) && platform::FileExists(candidate + u".exe"))
      candidate += u".exe";
    // An empty or missing word leaves the whole command as the program.
    if (!word.empty() && platform::FileExists(candidate)) {
      launch.program = std::move(candidate);
      commandRest = command.substr(end);
    }
    // Otherwise the whole command stays the program; starting it fails and says so.
  }
  const bool blank = launch.program.find_first_of(u" \t") != std::u16string::npos;
  launch.commandLine = blank ? u"\"" + launch.program + u"\"" : launch.program;
  // commandRest and tail each keep their leading blank, so they stay separated from the program
  // path.
  launch.commandLine += commandRest;
  launch.commandLine += tail;
  return launch;
}

}  // namespace nv::install
