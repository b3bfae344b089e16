// Starting another program and waiting for it; the command-line rules of Windows, which
// the POSIX build follows too, so that a package's command line means the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nv::platform {

// Splits a whole command line into arguments by the rules of CommandLineToArgvW: the first
// argument (the program) ends at the first blank or tab, or at its closing quotation mark
// when it starts with one; the others are separated by blanks and tabs outside quotation
// marks, 2n backslashes before a quotation mark give n backslashes and an opening or
// closing mark, 2n+1 give n backslashes and a literal mark. Quotation marks are removed.
// Windows asks the system; POSIX follows the same rules itself.
[[nodiscard]] std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// The argument as it must be written into a command line so that SplitCommandLine gives it
// back unchanged (quoted only when it holds blanks, tabs or quotation marks, or is empty).
[[nodiscard]] inline std::u16string QuoteArgument(std::u16string_view argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
    return std::u16string(argument);
  std::u16string out = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quotation mark: double them there and escape it.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, u'\\');  // before the closing mark
  out.push_back(u'"');
  return out;
}

// The process's whole command line, program name included: GetCommandLineW on Windows; on
// POSIX the program path and the arguments, each written with QuoteArgument.
[[nodiscard]] std::u16string WholeCommandLine();

// The longest whole command line the platform can start a program with, in characters.
[[nodiscard]] std::size_t MaxCommandLineLength();

// The error code that stands for "this command line is too long to start" (the code the
// platform itself gives for it: ERROR_FILENAME_EXCED_RANGE (206) from CreateProcessW on
// Windows, E2BIG from execve on POSIX).
[[nodiscard]] std::uint32_t CommandLineTooLongError();

struct ProcessOutcome {
  bool started = false;
  // The program's exit code when it started. POSIX: the exit status, or 128 + the signal
  // number when a signal ended it, as shells report it.
  std::uint32_t exitCode = 0;
  // Why it did not start: the platform's error code of the start attempt, never 0.
  std::uint32_t startError = 0;
};

// Starts program (a full path) with commandLine as its whole command line (its first
// argument is the program's own name), with folder as its current directory and the
// calling program's environment; then waits for it to end, calling whileWaiting after every
// wait slice of sliceMilliseconds that ended without the program ending. No time limit.
// Windows: CreateProcessW in a new console at normal priority, handles not inherited.
// POSIX: the command line is split with SplitCommandLine and program executed directly,
// without a shell.
[[nodiscard]] ProcessOutcome RunProgramAndWait(std::u16string_view program, std::u16string_view commandLine,
                                               std::u16string_view folder, std::uint32_t sliceMilliseconds,
                                               const std::function<void()>& whileWaiting);

// Suspends the calling thread.
void SleepMilliseconds(std::uint32_t milliseconds);

}  // namespace nv::platform
