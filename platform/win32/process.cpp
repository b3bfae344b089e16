// Starting and waiting for a program on Windows; the command-line rules are the system's.
#include "platform/process.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/fault_injection.h"
#include "platform/win32/wide.h"

namespace nv::platform {

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> args;
  // CommandLineToArgvW answers an empty line with the path of the running program: there
  // is nothing to split.
  if (commandLine.empty()) return args;
  const std::u16string line(commandLine);
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(win32::W(line), &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) args.push_back(win32::U(argv[i]));
  ::LocalFree(argv);
  return args;
}

std::u16string WholeCommandLine() { return win32::U(::GetCommandLineW()); }

std::size_t MaxCommandLineLength() {
  // CreateProcessW takes at most 32,768 characters, its terminator included.
  return 32767;
}

std::uint32_t CommandLineTooLongError() { return ERROR_FILENAME_EXCED_RANGE; }

ProcessOutcome RunProgramAndWait(std::u16string_view program, std::u16string_view commandLine,
                                 std::u16string_view folder, std::uint32_t sliceMilliseconds,
                                 const std::function<void()>& whileWaiting) {
  ProcessOutcome outcome;
  if (NV_INJECT_FAULT(StartProcess)) {
    outcome.startError = ERROR_GEN_FAILURE;
    return outcome;
  }
  const std::u16string application(program);
  std::u16string line(commandLine);  // CreateProcessW may write into the command line
  const std::u16string directory(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(win32::W(application), reinterpret_cast<LPWSTR>(line.data()), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr,
                        directory.empty() ? nullptr : win32::W(directory), &startup, &info)) {
    const DWORD error = ::GetLastError();
    outcome.startError = error != 0 ? error : ERROR_GEN_FAILURE;
    return outcome;
  }
  outcome.started = true;
  ::CloseHandle(info.hThread);
  while (::WaitForSingleObject(info.hProcess, sliceMilliseconds) == WAIT_TIMEOUT)
    if (whileWaiting) whileWaiting();
  DWORD code = 0;
  if (::GetExitCodeProcess(info.hProcess, &code)) outcome.exitCode = code;
  ::CloseHandle(info.hProcess);
  return outcome;
}

void SleepMilliseconds(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace nv::platform
