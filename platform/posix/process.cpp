// Starting and waiting for a program on POSIX: no shell; the command line is split by the
// Windows rules so that a package's command line means the same on both systems.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fault_injection.h"
#include "platform/posix/path.h"
#include "platform/system.h"

extern char** environ;

namespace nv::platform {

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  if (line.empty()) return args;
  std::size_t i = 0;
  const auto blank = [&](std::size_t k) { return k < line.size() && (line[k] == u' ' || line[k] == u'\t'); };

  // The program name: up to the closing quotation mark, or to the first blank; no escapes.
  std::u16string first;
  if (line[0] == u'"') {
    for (i = 1; i < line.size() && line[i] != u'"'; ++i) first.push_back(line[i]);
    if (i < line.size()) ++i;  // the closing mark
  } else {
    for (; i < line.size() && !blank(i); ++i) first.push_back(line[i]);
  }
  args.push_back(std::move(first));
  while (blank(i)) ++i;
  if (i >= line.size()) return args;

  std::u16string current;
  std::size_t backslashes = 0;
  int quotes = 0;  // 1 inside quotation marks; counts runs of marks as the system does
  while (i < line.size()) {
    const char16_t c = line[i];
    if ((c == u' ' || c == u'\t') && quotes == 0) {
      args.push_back(std::move(current));
      current.clear();
      backslashes = 0;
      while (blank(i)) ++i;
      if (i >= line.size()) return args;
      continue;
    }
    if (c == u'\\') {
      current.push_back(c);
      ++backslashes;
      ++i;
      continue;
    }
    if (c == u'"') {
      if (backslashes % 2 == 0) {
        current.resize(current.size() - backslashes / 2);
        ++quotes;
      } else {
        current.resize(current.size() - backslashes / 2 - 1);
        current.push_back(u'"');
      }
      ++i;
      backslashes = 0;
      // A run of marks: every third one is a literal mark.
      while (i < line.size() && line[i] == u'"') {
        if (++quotes == 3) {
          current.push_back(u'"');
          quotes = 0;
        }
        ++i;
      }
      if (quotes == 2) quotes = 0;
      continue;
    }
    current.push_back(c);
    backslashes = 0;
    ++i;
  }
  args.push_back(std::move(current));
  return args;
}

std::u16string WholeCommandLine() {
  // argv[0] as the program name rules read it: quoted when it holds blanks, never escaped.
  const std::u16string program = ModulePath();
  std::u16string line = program.find_first_of(u" \t") == std::u16string::npos ? program : u"\"" + program + u"\"";
  for (const auto& argument : ProgramArguments()) line += u" " + QuoteArgument(argument);
  return line;
}

std::size_t MaxCommandLineLength() {
  // Far below ARG_MAX; the same figure as Windows so that a package behaves alike.
  return 32767;
}

std::uint32_t CommandLineTooLongError() { return E2BIG; }

namespace {

void SleepBriefly(long milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

ProcessOutcome RunProgramAndWait(std::u16string_view program, std::u16string_view commandLine,
                                 std::u16string_view folder, std::uint32_t sliceMilliseconds,
                                 const std::function<void()>& whileWaiting) {
  ProcessOutcome outcome;
  if (NV_INJECT_FAULT(StartProcess)) {
    outcome.startError = EIO;
    return outcome;
  }
  const std::string path = posix::NativePath(program);
  const std::string directory = posix::NativePath(folder);
  std::vector<std::string> words;
  const std::vector<std::u16string> split = SplitCommandLine(commandLine);
  for (std::size_t i = 0; i < split.size(); ++i)
    // The first word names the program by its path: it goes in the system's form, so that the
    // program finds itself through argv[0] ($0 of a script) as when a shell starts it.
    words.push_back(i == 0 ? posix::NativePath(split[i]) : Utf16ToUtf8(split[i]));
  if (words.empty()) words.push_back(path);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The child reports a failed chdir or exec through this pipe; it closes on a good exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    outcome.startError = errno ? static_cast<std::uint32_t>(errno) : EIO;
    return outcome;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.startError = errno ? static_cast<std::uint32_t>(errno) : EIO;
    ::close(report[0]);
    ::close(report[1]);
    return outcome;
  }
  if (child == 0) {
    ::close(report[0]);
    int error = 0;
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) error = errno;
    if (error == 0) {
      ::execve(path.c_str(), argv.data(), environ);
      error = errno;
    }
    if (error == 0) error = EIO;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t n;
  do n = ::read(report[0], &error, sizeof error);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    int ignored;
    while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
    outcome.startError = error != 0 ? static_cast<std::uint32_t>(error) : EIO;
    return outcome;
  }
  outcome.started = true;

  // Poll in short steps so the end is noticed promptly; whileWaiting after each full slice.
  const long step = 10;
  long waited = 0;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (r < 0 && errno != EINTR) {
      status = 0;
      break;
    }
    SleepBriefly(step);
    waited += step;
    if (waited >= static_cast<long>(sliceMilliseconds)) {
      waited = 0;
      if (whileWaiting) whileWaiting();
    }
  }
  if (WIFEXITED(status))
    outcome.exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    outcome.exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return outcome;
}

void SleepMilliseconds(std::uint32_t milliseconds) { SleepBriefly(static_cast<long>(milliseconds)); }

}  // namespace nv::platform
